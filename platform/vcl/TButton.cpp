/*
 * Each click raises OnClick through DispatchEvent, so no handler exception reaches Qt.
 */
#include "TButton.h"

#include "EventDispatch.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this,
            [this] { DispatchEvent([this] { emit OnClick(this); }); });
}
