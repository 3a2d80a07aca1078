/*
 * Checks how the screen's cursor is laid over Qt's stack of override cursors, and how the
 * application object handles pending events and exceptions. The two helpers read the stack through
 * Qt itself, so a cursor is judged by what Qt shows and not only by what the screen reports.
 * Screen and Application are shared by all the tests, so the state a test changes, the cursor or
 * the exception handler, is put back before it ends.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "controls/forms.h"

namespace {

// Qt gives access to the top cursor only, so the depth is found by taking the whole stack down and
// building it up again.
int OverrideDepth() {
    int depth = 0;
    std::vector<QCursor> seen;
    while (QGuiApplication::overrideCursor()) {
        // Copied before the restore, which removes the cursor the pointer refers to.
        seen.push_back(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    // The top was stored first, so going backwards puts the bottom cursor back first and keeps the
    // order.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) QGuiApplication::setOverrideCursor(*it);
    return depth;
}

// CustomCursor stands for "no override"; the tests here set no cursor of that shape.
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
    // With this one the stack is two deep. Restoring a single level would leave the wait or beam
    // cursor showing, so the default has to empty the stack.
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

// A long job calls ProcessMessages after every item, far more often than once a millisecond:
// what was posted meanwhile is handled before the next item all the same.
TEST(Application, ProcessMessagesHandlesWhatWasPostedBeforeTheNextItem) {
    QLineEdit edit;
    edit.show();
    host::Application->ProcessMessages();
    QString typed;
    for (char c : std::string("folders")) {
        const QString text(QChar::fromLatin1(c));
        // The event must be allocated with new, as postEvent takes ownership and deletes it after
        // delivery.
        QCoreApplication::postEvent(&edit,
                                    new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
        host::Application->ProcessMessages();
        typed += text;
        ASSERT_EQ(edit.text(), typed);
    }
    int calls = 0;
    for (int item = 0; item < 1000; ++item) {
        QTimer::singleShot(0, [&calls] { ++calls; });
        host::Application->ProcessMessages();
        // Exactly one more call per item: a timer left for a later round would make the count fall
        // behind at once.
        ASSERT_EQ(calls, item + 1);
    }
}

TEST(Application, ProcessMessagesStillRunsTimersDuringALongJob) {
    bool fired = false;
    // Not due at the first calls, so it fires only if later calls keep looking at timers. The
    // five-second limit turns a failure into a failed check instead of an endless loop.
    QTimer::singleShot(3, [&fired] { fired = true; });
    QElapsedTimer job;
    job.start();
    while (!fired && job.elapsed() < 5000) host::Application->ProcessMessages();
    EXPECT_TRUE(fired);
}

TEST(Application, HandleExceptionPrefersTheHandler) {
    std::string seen;
    host::Application->OnException = [&](host::TObject* sender, const std::exception& e) {
        EXPECT_EQ(sender, host::Application);
        seen = e.what();
    };
    ::testing::internal::CaptureStderr();
    host::Application->HandleException(host::Exception("boom"));
    // The handler refers to a local variable and must be gone before the test returns. Without it
    // the message goes to stderr, and the exact match below shows that "boom" was not printed too.
    host::Application->OnException = nullptr;
    host::Application->HandleException(host::Exception("bang"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception: bang\n");
    EXPECT_EQ(seen, "boom");
}
