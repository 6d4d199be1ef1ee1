// The console the command line prints on: the standard output and error it
// was given (a file or pipe when redirected), or else the console of the
// program that started it. A window program has no console of its own, so
// it attaches to its parent's and reopens stdout and stderr there.
#pragma once

#include <windows.h>

#include <string>

class Console {
   public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Out(const std::wstring& line) { Write(out_, line); }
    void Err(const std::wstring& line) { Write(err_, line); }

   private:
    // A console takes wide text; a file or pipe gets UTF-8.
    static void Write(HANDLE h, const std::wstring& line);
    HANDLE out_ = nullptr, err_ = nullptr;
};
