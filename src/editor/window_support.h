#pragma once

// Small helpers shared by the files that make up the document window.

#include <QLineEdit>
#include <QString>
#include <optional>
#include <string>

#include "document/document.h"

namespace quillbar::window_support {

inline QString qt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string text(const QString& text) {
    return text.toStdString();
}

// Empty text stands for an absent value.
inline std::optional<std::string> optionalText(const QLineEdit* field) {
    const QString value = field->text();
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(text(value));
}

}  // namespace quillbar::window_support
