#pragma once
// Tells when a widget has finished its next paint: armed after the tree was built, it reports
// once, from the event loop turn after the paint event, so the time includes the drawing.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace explorer {

class FirstPaintProbe : public QObject {
  public:
    FirstPaintProbe(QWidget* widget, std::function<void()> painted);
    ~FirstPaintProbe() override;
    // Waits for the widget's next paint and asks for one.
    void Arm();
    bool Done() const { return FDone; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> FWidget;
    std::function<void()> FPainted;
    bool FArmed = false;
    bool FDone = false;
};

}  // namespace explorer
