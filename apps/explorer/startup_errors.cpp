#include "startup_errors.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace explorer {

void StartupErrors::Report(const std::string& message) {
    std::fprintf(stderr, "ludrane-explorer: %s\n", message.c_str());
    std::fflush(stderr);
    if (!FBoxes) return;
    // A failure before the application object exists (a bad drive table) gets one of its own.
    std::unique_ptr<QApplication> own;
    int argc = static_cast<int>(FQtArguments.size()) - 1;
    if (!QApplication::instance()) own = std::make_unique<QApplication>(argc, FQtArguments.data());
    QMessageBox box(QMessageBox::Critical, "Ludrane Explorer", "The explorer cannot start.",
                    QMessageBox::Ok);
    box.setInformativeText(QString::fromStdString(message));
    box.exec();
}

}  // namespace explorer
