#pragma once
// Private to the library: a view whose rows changed asks the message pump to hold its painting.
// A job that changes rows one at a time and lets messages be handled after each would otherwise
// repaint the view after every change; code that changes rows and then paints at once is left
// alone, since no pump ran in between.
namespace host::painthold {

class TClient {
  public:
    // The pump is running while this view has changes it has not painted.
    virtual void HoldForPump() = 0;

  protected:
    ~TClient() = default;
};

void Request(TClient* client);   // at most once until HoldForPump is called
void Withdraw(TClient* client);  // a client that goes away with a request pending
void GrantRequests();            // by ProcessMessages, before it lets anything paint

}  // namespace host::painthold
