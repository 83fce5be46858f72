#pragma once
#include "TObject.h"
#include "TStrings.h"

#include <QComboBox>

#include <memory>

// An editable drop-down: the user may pick an item or type any text, and
// typing never adds an item.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);
    ~TComboBox() override;

    // The combo box's items; adding to them never selects one.
    TStrings* Items() { return items_.get(); }
    // The selected item's position; -1 when none is selected or the text in
    // the box is no longer the selected item's.
    int ItemIndex() const;
    // Selects the item and shows its text; any index outside the items
    // selects none and empties the box.
    void SetItemIndex(int index);

signals:
    // The user picked an item from the list; never raised for SetItemIndex.
    void OnSelect(TObject* Sender);

private:
    std::unique_ptr<TStrings> items_;
};
