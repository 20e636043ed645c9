#pragma once

namespace zorvu::share {

// The kinds of shared item that carry comments; the service takes the number as `type`.
enum class CommentType : int { Configuration = 1, Addon = 2, Macro = 3 };

} // namespace zorvu::share
