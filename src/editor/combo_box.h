#pragma once

#include <QComboBox>

namespace quillbar {

// A combo box that announces its current text, synchronously, just before its list opens.
class MComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit MComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
    void showPopup() override;

  signals:
    void clicked(const QString& text);
};

}  // namespace quillbar
