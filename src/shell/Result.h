#pragma once

#include "Prompter.h"

#include <QString>

#include <utility>
#include <variant>

// Expected failures of an operation come back as a Result: a value, or the
// Failure that prevented it. Exceptions are kept for failures that end a run.
namespace storemill::shell {

// Why something could not be done, in words fit for the merchant. A form's
// Validate also names where to show it: the tab (-1: none) and the control
// (its object name).
struct Failure {
    QString message;
    QString title;
    Icon icon = Icon::Warning;
    int tab = -1;
    QString control;
};

// Shows a failure through the Prompter in force.
void ShowFailure(const Failure& failure);

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_value(std::move(failure)) {}

    bool Ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return Ok(); }
    // Only when Ok().
    const T& Value() const& { return std::get<T>(m_value); }
    T& Value() & { return std::get<T>(m_value); }
    T&& Value() && { return std::get<T>(std::move(m_value)); }
    // Only when not Ok().
    const Failure& Error() const { return std::get<Failure>(m_value); }
    const QString& ErrorText() const { return Error().message; }

private:
    std::variant<T, Failure> m_value;
};

// For calls that produce nothing but can fail.
using Status = Result<std::monostate>;
inline Status Done() {
    return Status(std::monostate{});
}

} // namespace storemill::shell
