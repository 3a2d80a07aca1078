#include "list_placeholder.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace explorer {

namespace {
constexpr int kMargin = 16;
constexpr int kTop = 40;  // below the first rows, where the eye looks for them
}  // namespace

ListPlaceholder::ListPlaceholder(QAbstractScrollArea* list)
    : QLabel(list->viewport()), FViewport(list->viewport()) {
    setObjectName("ListPlaceholder");
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);  // folder names may hold anything
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Clicks and the wheel go on to the list below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FViewport->installEventFilter(this);
    hide();
}

void ListPlaceholder::Show(const QString& text, bool problem) {
    setText(text);
    setStyleSheet(problem ? "color: #b00000; font-weight: bold;" : "color: #606060;");
    if (text.isEmpty()) {
        hide();
        return;
    }
    Place();
    show();
    raise();
}

bool ListPlaceholder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FViewport && event->type() == QEvent::Resize) Place();
    return false;
}

void ListPlaceholder::Place() {
    const int width = std::max(0, FViewport->width() - 2 * kMargin);
    setGeometry(kMargin, kTop, width, heightForWidth(width) > 0 ? heightForWidth(width) : 40);
}

}  // namespace explorer
