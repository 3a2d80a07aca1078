#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "controls/forms.h"

namespace {

int OverrideDepth() {
    int depth = 0;
    std::vector<QCursor> seen;
    while (QGuiApplication::overrideCursor()) {
        seen.push_back(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) QGuiApplication::setOverrideCursor(*it);
    return depth;
}

Qt::CursorShape OverrideShape() {
    return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                             : Qt::CustomCursor;
}

}  // namespace

TEST(Screen, CursorMapsOntoOneOverrideAndDefaultRemovesAll) {
    host::TScreen* screen = host::Screen;
    ASSERT_EQ(screen->Cursor(), host::crDefault);
    screen->SetCursor(host::crHourGlass);
    screen->SetCursor(host::crHourGlass);  // no second override
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    EXPECT_EQ(OverrideDepth(), 1);
    screen->SetCursor(host::crIBeam);  // changed in place
    EXPECT_EQ(OverrideShape(), Qt::IBeamCursor);
    EXPECT_EQ(OverrideDepth(), 1);
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));  // someone else's on top
    screen->SetCursor(host::crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(screen->Cursor(), host::crDefault);
}

TEST(Application, ProcessMessagesRunsPendingWork) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    host::Application->ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(Application, HandleExceptionPrefersTheHandler) {
    std::string seen;
    host::Application->OnException = [&](host::TObject* sender, const std::exception& e) {
        EXPECT_EQ(sender, host::Application);
        seen = e.what();
    };
    ::testing::internal::CaptureStderr();
    host::Application->HandleException(host::Exception("boom"));
    host::Application->OnException = nullptr;
    host::Application->HandleException(host::Exception("bang"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception: bang\n");
    EXPECT_EQ(seen, "boom");
}
