#pragma once
#include "Dialogs.h"

#include <vector>

// Stands in for the message boxes while it lives and keeps what they would show.
struct DialogRecorder {
    struct Shown {
        DialogKind kind;
        UnicodeString text;
    };

    DialogRecorder() {
        SetDialogPresenter([this](DialogKind kind, const UnicodeString& text) {
            shown.push_back({kind, text});
        });
    }
    ~DialogRecorder() { SetDialogPresenter({}); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<Shown> shown;
};
