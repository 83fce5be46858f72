#pragma once
#include "UnicodeString.h"

#include <functional>

// A modal message box showing `text`.
void ShowMessage(const UnicodeString& text);

// Every dialog of the layer (ShowMessage, Application->ShowException) goes
// through one presenter, so that tests can read the text without a person
// clicking the box away.
enum class DialogKind { Message, Exception };
using DialogPresenter = std::function<void(DialogKind, const UnicodeString&)>;

// An empty presenter brings back the real message boxes.
void SetDialogPresenter(DialogPresenter presenter);

// Shows `text` through the current presenter.
void PresentDialog(DialogKind kind, const UnicodeString& text);
