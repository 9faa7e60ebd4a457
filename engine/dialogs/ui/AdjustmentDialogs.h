// The one modeless dialog of each adjustment tool, made at the tool's first start and kept
// while the engine runs, and the modal Tolerance dialog of the editing view.
#pragma once

namespace engine {

class CAdjustmentDlg;

// The dialog of the tool type (17 to 24) once its tool has started; null before.
CAdjustmentDlg* AdjustmentDialogOf(int toolType);

} // namespace engine
