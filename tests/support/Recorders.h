#pragma once
// Stand-ins the tests put in place of the message boxes: while one lives, what
// would be shown is kept instead.
#include "Dialogs.h"

#include <ostream>
#include <string>
#include <vector>

struct Shown {
    DialogKind kind;
    std::string text;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << (shown.kind == DialogKind::Message ? "message " : "exception ") << '"'
                   << shown.text << '"';
    }
};

struct DialogRecorder {
    DialogRecorder() {
        SetDialogPresenter([this](DialogKind kind, const UnicodeString& text) {
            shown.push_back({kind, text.toUtf8()});
        });
    }
    ~DialogRecorder() { SetDialogPresenter({}); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<Shown> shown;
};
