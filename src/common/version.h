#pragma once

namespace quillbar {

inline constexpr char appName[] = "Quillbar";
inline constexpr char version[] = "0.4.2";

}  // namespace quillbar
