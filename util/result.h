// A value or the error that kept it from being made. Every format module and
// codec answers through it, so no exception and no global error state crosses
// a library's boundary. E's first enumerator (its zero value) means no
// error.
#pragma once

#include <optional>
#include <utility>

namespace util {

template <class T, class E>
class Result {
   public:
    Result(T value) : value_(std::move(value)), error_(E{}) {}
    Result(E error) : error_(error) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    E error() const { return error_; }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }

   private:
    std::optional<T> value_;
    E error_;
};

}  // namespace util
