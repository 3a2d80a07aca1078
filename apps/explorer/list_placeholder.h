#pragma once
// A line of text over the file list's empty area, saying why the list shows no rows: the folder
// could not be entered, it holds no files, or the file list is switched off.
#include <QLabel>

class QAbstractScrollArea;

namespace explorer {

class ListPlaceholder : public QLabel {
  public:
    explicit ListPlaceholder(QAbstractScrollArea* list);

    // Shows the text over the list (a problem in red); an empty text hides it.
    void Show(const QString& text, bool problem);
    void Clear() { Show({}, false); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();
    QWidget* FViewport;
};

}  // namespace explorer
