#include "first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace explorer {

FirstPaintProbe::FirstPaintProbe(QWidget* widget, std::function<void()> painted)
    : FWidget(widget), FPainted(std::move(painted)) {
    FWidget->installEventFilter(this);
}

FirstPaintProbe::~FirstPaintProbe() {
    if (FWidget) FWidget->removeEventFilter(this);
}

void FirstPaintProbe::Arm() {
    FArmed = true;
    FDone = false;
    if (FWidget) FWidget->update();
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (FArmed && watched == FWidget && event->type() == QEvent::Paint) {
        FArmed = false;
        // The paint itself runs after this filter returns; the timer fires once it is over.
        QTimer::singleShot(0, this, [this] {
            FDone = true;
            if (FPainted) FPainted();
        });
    }
    return false;
}

}  // namespace explorer
