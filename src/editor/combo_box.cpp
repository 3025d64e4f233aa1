#include "editor/combo_box.h"

namespace quillbar {

void MComboBox::showPopup() {
    emit clicked(currentText());
    QComboBox::showPopup();
}

}  // namespace quillbar
