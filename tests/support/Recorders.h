/*
 * Defines comparable, printable records of shown dialogs and sounded tones, and two recorders that
 * each install a lambda capturing this on construction. The lambda appends to the recorder's
 * vector, and the destructor installs an empty function in its place. Copying is deleted because
 * the installed lambda refers to the original object.
 */
#pragma once
// Stand-ins the tests put in place of the message boxes and the sound device:
// while one lives, what would be shown or sounded is kept instead.
#include "Beep.h"
#include "Dialogs.h"

#include <ostream>
#include <string>
#include <vector>

struct Shown {
    DialogKind kind;
    std::string text;
    friend bool operator==(const Shown&, const Shown&) = default;
    // Prints for GoogleTest failure output: Message prints as message "text", and any other kind
    // prints as exception.
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << (shown.kind == DialogKind::Message ? "message " : "exception ") << '"'
                   << shown.text << '"';
    }
};

struct DialogRecorder {
    DialogRecorder() {
        // Converts the text to UTF-8 so tests can compare it with plain string literals.
        SetDialogPresenter([this](DialogKind kind, const UnicodeString& text) {
            shown.push_back({kind, text.toUtf8()});
        });
    }
    ~DialogRecorder() { SetDialogPresenter({}); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<Shown> shown;
};

struct Tone {
    unsigned frequency;
    unsigned milliseconds;
    friend bool operator==(const Tone&, const Tone&) = default;
    // Prints a tone as, for example, 440 Hz 200 ms.
    friend std::ostream& operator<<(std::ostream& out, const Tone& tone) {
        return out << tone.frequency << " Hz " << tone.milliseconds << " ms";
    }
};

struct ToneRecorder {
    ToneRecorder() {
        SetToneSink([this](unsigned frequency, unsigned milliseconds) {
            tones.push_back({frequency, milliseconds});
        });
    }
    ~ToneRecorder() { SetToneSink({}); }
    ToneRecorder(const ToneRecorder&) = delete;
    ToneRecorder& operator=(const ToneRecorder&) = delete;

    std::vector<Tone> tones;
};
