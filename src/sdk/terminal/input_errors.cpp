/*
 * Builds the fixed input errors that answer parsing returns, and compares errors by kind and
 * message, so a freshly built error matches one returned earlier.
 */
#include "sdk/terminal/prompt.hpp"

namespace monitoring::sdk::terminal {

Error ErrInputEmpty() { return Error("input is empty"); }
Error ErrInputNotNumber() { return Error("input is not a number"); }
Error ErrInputNotFloatNumber() { return Error("input is not a floating point number"); }
Error ErrInputNotBool() { return Error("input must be 'y', 'n', 'yes' or 'no'"); }
Error ErrInputOutOfRange() { return Error("input is out of range"); }

bool IsInputError(const Error& error, const Error& inputError) {
  return error.kind == inputError.kind && error.message == inputError.message;
}

}  // namespace monitoring::sdk::terminal
