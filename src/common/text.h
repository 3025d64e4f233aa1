#pragma once

// Small text helpers shared by every library: the parsers, the file formats, the chart and the
// programs. All text is UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/quote.h"
#include "common/words.h"

namespace quillbar {

// Decodes UTF-8 into code points; nullopt when the bytes are not well-formed UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);
// The length in bytes of the longest well-formed UTF-8 start of `text`.
std::size_t validUtf8Prefix(std::string_view text);
// Number of code points; malformed bytes count one each.
std::size_t codePointCount(std::string_view text);

std::string_view trim(std::string_view text);
std::vector<std::string_view> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& items, std::string_view separator);
// The text with A to Z made lower case, every other byte as it is.
std::string lowerAscii(std::string_view text);

// A decimal floating-point number, with optional white space around it and an optional sign.
// Infinities, not-a-number and anything else that is not a finite decimal give nullopt.
std::optional<double> parseFiniteNumber(std::string_view text);
// A decimal whole number that fits an int, white space and sign allowed around it.
std::optional<int> parseInteger(std::string_view text);

// The shortest decimal text that reads back as the same double, in the familiar form:
// 4.0, 2.5, 0.0001, 1e-05, 1e+16, inf, nan.
std::string formatNumber(double value);
// The same, but whole numbers without a decimal point: 10, 12.5.
std::string formatPlainNumber(double value);

// A count with a comma between thousands: 19,990.
std::string formatCount(std::size_t count);

}  // namespace quillbar
