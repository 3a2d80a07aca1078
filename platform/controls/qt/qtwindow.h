#pragma once
// Private to the Qt widget set: a control's window is one Qt widget, and an event filter on it
// (and, for scroll areas, on the viewport) turns every Qt event into a TMessage for the
// control's router.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "controls/widgetset.h"

namespace host::qt {

inline QString ToQString(const char* s, size_t length) {
    return QString::fromUtf8(s, static_cast<qsizetype>(length));
}
inline QString ToQString(const String& s) {
    return ToQString(s.data(), s.size());
}

// The event filter of a control's widgets. A dead control's widgets only wait for their
// deletion: input and paint events are swallowed.
class TEventFilter : public QObject {
  public:
    TEventFilter(std::shared_ptr<TMessageRouter> router, QWidget* owner)
        : QObject(owner), FRouter(std::move(router)) {}

    void Watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsPropagatedCopy(QObject* watched, QEvent* event);

    std::shared_ptr<TMessageRouter> FRouter;
    std::vector<QPointer<QWidget>> FWatched;  // the last is the client area
    // The last mouse event seen on a child widget, to recognise its propagated copy on the
    // frame.
    int FLastMouseType = 0;
    quint64 FLastMouseTime = 0;
    QPointF FLastMouseGlobal;
};

// Translates a Qt event into a message; coordinates are relative to the client widget.
TMessage TranslateEvent(QObject* watched, QEvent* event, QWidget* client);

// What every window of the Qt widget set holds: its widget, null once Qt has deleted it (with a
// plain parent widget of the application's).
class TWidgetHolder {
  public:
    QWidget* Widget() const { return FWidget; }
    // Places the widget inside a plain Qt widget (or none); it is hidden afterwards.
    void SetParentWidget(QWidget* parent) {
        if (FWidget) FWidget->setParent(parent);
    }

  protected:
    explicit TWidgetHolder(QWidget* widget) : FWidget(widget) {}
    ~TWidgetHolder() = default;

    QPointer<QWidget> FWidget;
    std::weak_ptr<TMessageRouter> FRouter;
};

// The members of TWindow for one widget; Base is TWindow or one of its subclasses.
// Client is the widget whose events carry the client coordinates (a scroll area's viewport).
template <class Base>
class TQtWindowOf : public Base, public TWidgetHolder {
  public:
    explicit TQtWindowOf(QWidget* widget) : TWidgetHolder(widget) {}

    void Destroy(bool later) override {
        QWidget* widget = FWidget.data();
        if (!widget) return;
        // Qt may be inside this widget's window: it goes once Qt has returned from there. It
        // keeps its parent meanwhile (Qt may be mapping it into the window).
        if (later) {
            widget->hide();
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
    void SetParent(widgetset::TWindow* parent) override {
        auto* holder = dynamic_cast<TWidgetHolder*>(parent);
        SetParentWidget(holder ? holder->Widget() : nullptr);
    }
    bool HasParent() const override { return FWidget && FWidget->parentWidget(); }
    bool IsTopLevel() const override { return FWidget && FWidget->isWindow(); }
    widgetset::TRect Bounds() const override {
        if (!FWidget) return {};
        return {FWidget->x(), FWidget->y(), FWidget->width(), FWidget->height()};
    }
    void SetBounds(const widgetset::TRect& r) override {
        if (FWidget)
            FWidget->setGeometry(r.Left, r.Top, std::max(0, r.Width), std::max(0, r.Height));
    }
    void SetVisible(bool visible) override {
        if (FWidget) FWidget->setVisible(visible);
    }
    bool Enabled() const override { return FWidget ? FWidget->isEnabled() : true; }
    void SetEnabled(bool enabled) override {
        if (FWidget) FWidget->setEnabled(enabled);
    }
    void SetHint(const String& hint) override {
        if (FWidget) FWidget->setToolTip(ToQString(hint));
    }
    void SetCaption(const String& caption) override {
        if (FWidget) FWidget->setWindowTitle(ToQString(caption));
    }
    bool Focused() const override { return FWidget && FWidget->hasFocus(); }
    void SetFocus() override {
        if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
    }
    void Repaint() override {
        if (QWidget* client = Client()) client->update();
    }
    void Route(const std::shared_ptr<TMessageRouter>& router) override {
        if (!FWidget) return;
        FRouter = router;
        auto* filter = new TEventFilter(router, FWidget);
        filter->Watch(FWidget);
        if (QWidget* client = Client(); client != FWidget) filter->Watch(client);
    }
    void DefaultHandler(TMessage& message) override {
        if (auto router = FRouter.lock()) router->PassOn(message);
    }

  protected:
    virtual QWidget* Client() const { return FWidget; }
};

using TQtWindow = TQtWindowOf<widgetset::TWindow>;

// The window of a control shown by a QTreeView; its viewport is the client area.
template <class Base>
class TQtViewOf : public TQtWindowOf<Base> {
  public:
    explicit TQtViewOf(QTreeView* view) : TQtWindowOf<Base>(view), FView(view) {}
    QTreeView* View() const { return FView; }

  protected:
    QWidget* Client() const override { return FView ? FView->viewport() : nullptr; }

    QPointer<QTreeView> FView;
};

}  // namespace host::qt
