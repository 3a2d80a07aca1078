#pragma once
// For applications that embed the library's controls in Qt windows (the Qt widget set only):
// the Qt widgets behind the controls, and the Qt pictures behind bitmaps and image lists.
#include <QImage>
#include <QPixmap>
#include <QTreeView>
#include <QWidget>

#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/graphics.h"

namespace host::qt {

// The control's widget; none for a control without a window, or once Qt has deleted it with a
// plain parent widget.
QWidget* WidgetOf(const TControl* control);
// The views of the tree and of the list (a list in report style is a QTreeView as well).
QTreeView* ViewOf(const TCustomTreeView* tree);
QTreeView* ViewOf(const TListView* list);
// Places the control's widget inside a plain Qt widget (layouts are the caller's); the control
// leaves its parent control.
void SetParentWidget(TWinControl* control, QWidget* parent);

const QImage& ImageOf(const TBitmap& bitmap);
void SetImage(TBitmap& bitmap, const QImage& image);
// Exception for an index out of range.
const QPixmap& PixmapOf(const TImageList& images, int index);

}  // namespace host::qt
