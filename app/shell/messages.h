// The main program's private window messages between the main frame, the view, the wizard
// pages, the controls and the output thread. Numbers are fixed; callers rely on them.
#pragma once

#include "platform/messages.h"

namespace app {

using platform::UINT;

// Build a child window one message later. wParam: the view (to the main frame) or 0.
constexpr UINT UM_DEFERRED_CREATE = platform::WM_USER + 1000; // 2024
// An item, a cell or the shown image changed. wParam: list item index or cell value;
// lParam: 1 when a thumbnail was made, 0 when it failed, or the chosen cell index.
constexpr UINT UM_ITEM_CHANGED = 2025;
// Open the pattern context menu. wParam: pattern cell; lParam: screen point (x low, y high).
constexpr UINT UM_PATTERN_MENU = 2030;
// Rebuild the pattern strip from the loaded patterns.
constexpr UINT UM_REBUILD_PATTERNS = 2032;
// A wizard page starts or continues its per-photo work (posted to itself).
constexpr UINT UM_RUN_NEXT_STEP = 2033;
// Set a picker's current selection. wParam and lParam: the pattern index.
constexpr UINT UM_APPLY_SELECTION = 2034;
// The output writer has finished (posted). wParam: 1 on success, 0 on failure.
constexpr UINT UM_OUTPUT_DONE = 2035;
// A pattern was chosen in a pattern picker. wParam: picker's control id; lParam: pattern.
constexpr UINT UM_PATTERN_CHOSEN = 2036;
// Send files as e-mail attachments. wParam: pointer to the list of file paths.
constexpr UINT UM_SEND_MAIL = 2037;
// The output writer asks before each file; a non-zero answer stops it.
constexpr UINT UM_OUTPUT_FILE = 2038;
// Go back to the wizard's first page (posted to the main frame).
constexpr UINT UM_RESTART_WIZARD = 2039;

// The percentage bar's registered messages: wParam the bar, lParam the divider's index.
extern const UINT PERCENTAGE_CHANGED; // "PERCENTAGE_CHANGED": a divider is being dragged
extern const UINT PERCENTAGE_DROP;    // "PERCENTAGE_DROP": a divider was released

} // namespace app
