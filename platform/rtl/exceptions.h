#pragma once
// The run-time library's exception hierarchy. Every failure the class library raises is an
// Exception carrying a user-readable message.
#include <exception>

#include "rtl/strings.h"

namespace host {

class Exception : public std::exception {
  public:
    explicit Exception(String message) : FMessage(std::move(message)) {}
    const String& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

  private:
    String FMessage;
};

// An I/O operation failed; ErrorCode is the operating system's error code (errno on Linux).
class EInOutError : public Exception {
  public:
    EInOutError(String message, int errorCode)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

  private:
    int FErrorCode;
};

class EStreamError : public Exception {
  public:
    using Exception::Exception;
};

// A file could not be opened (missing, unreadable).
class EFOpenError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};

// A file was read but does not hold a picture of a known format.
class EInvalidGraphic : public Exception {
  public:
    using Exception::Exception;
};

// A text could not be converted (number, date, drive table line, form file value).
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

}  // namespace host
