// The painting tools' kind commands (lasso, blur/sharpen/smudge, dodge/burn), the tool-options
// switch, the option and tolerance dialogs, the one-time colour pick and Starts New Text.
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ToolOptionsHost.h"
#include "platform/profile.h"

namespace engine {

namespace {

constexpr const char* kDefault = "Default";
constexpr unsigned kLassoCommand = 43647;
constexpr unsigned kBlurSharpenSmudgeCommand = 11002;
constexpr unsigned kDodgeBurnCommand = 11003;

// The kinds last chosen by their commands while the library is loaded; -1 before the first.
int g_lastBlurKind = -1;
int g_lastDodgeKind = -1;

// Ties a menu command id to the kind number that is stored in the profile for it.
struct KindCommand {
    unsigned id;
    int kind;
};
constexpr KindCommand kLassoKinds[] = { { 43822, 1 }, { 8735, 2 }, { 42986, 0 } };
constexpr KindCommand kBlurKinds[] = { { 8744, 0 }, { 8750, 1 }, { 8749, 2 } };
constexpr KindCommand kDodgeKinds[] = { { 8746, 0 }, { 8747, 1 } };

// N is deduced from the table, so rows can be added without a separate count. The result points
// into the constant table itself, and null means the id isn't one of its commands, which callers
// use as their test.
template <std::size_t N>
const KindCommand* FindKind(const KindCommand (&table)[N], unsigned id)
{
    for (const KindCommand& each : table)
        if (each.id == id)
            return &each;
    return nullptr;
}

// Gives the m_nTool value that the check mark is compared with. Command 42986 has kind 0 and
// matches tool 14, 8735 has kind 2 and matches 45, and 43822 has kind 1 and takes the fallback,
// 12.
int LassoToolOfKind(int kind) { return kind == 0 ? 14 : kind == 2 ? 45 : 12; }

} // namespace

// One runner is shared by all views. It is returned by reference so that it can be installed by
// assignment, and it is empty until then, so test it before calling.
std::function<bool(unsigned, CImageObjectView&)>& CImageObjectView::OptionDialogRunner()
{
    static std::function<bool(unsigned, CImageObjectView&)> runner;
    return runner;
}

// Returns true for an id handled here, even when nothing changes, and false for an unknown one.
bool CImageObjectView::OnPaintCommand(unsigned id)
{
    if (const KindCommand* lasso = FindKind(kLassoKinds, id)) {
        // All three lasso commands send the same tool command, so the kind has to be stored before
        // it.
        platform::WriteProfileInt(kDefault, "freehand", lasso->kind);
        OnToolCommand(kLassoCommand);
        RefreshFrameToolButtons();
        return true;
    }
    // A kind tool chosen again with the same kind stays as it is; another kind makes the
    // engine's tool afresh.
    const KindCommand* blur = FindKind(kBlurKinds, id);
    const KindCommand* dodge = FindKind(kDodgeKinds, id);
    if (blur || dodge) {
        const int tool = blur ? 20 : 21;
        int& last = blur ? g_lastBlurKind : g_lastDodgeKind;
        // Kinds start at 0, so the -1 of an unused global or a missing profile entry never
        // matches, and the first choice goes through in full.
        const int kind = blur ? blur->kind : dodge->kind;
        const char* section = blur ? "bss" : "db";
        // The tool paints with the stored kind, which its option panel's reset also sets.
        if (m_nTool == tool && kind == last && platform::GetProfileInt(section, "type", -1) == kind)
            return true;
        platform::WriteProfileInt(section, "type", kind);
        last = kind;
        // Clears the current number so that OnToolCommand doesn't find the same tool still active.
        // With tool 20 and kind 0, command 8750 stores 1, resets m_nTool and sends 11002.
        if (m_nTool == tool)
            m_nTool = 0;
        OnToolCommand(blur ? kBlurSharpenSmudgeCommand : kDodgeBurnCommand);
        return true;
    }
    EngineSettings& settings = GetEngineSettings();
    switch (id) {
    case res::ID_TOOL_OPTIONS:
        settings.toolOptions = settings.toolOptions ? 0 : 1;
        // Without a host the setting still flips and is saved.
        if (ToolOptionsHost* host = GetToolOptionsHost())
            host->ShowToolOptions(*this, settings.toolOptions != 0);
        platform::WriteProfileInt(kDefault, "tool options", settings.toolOptions);
        return true;
    case res::ID_BLUR_SHARPEN_SMUDGE_OPTIONS:
    case res::ID_DODGE_BURN_OPTIONS:
        if (RunOptionPanel(id))
            return true;
        // Reached only when no host is installed, as a cancelled panel also counts as handled.
        [[fallthrough]];
    case res::ID_TOLERANCE:
        if (OptionDialogRunner())
            OptionDialogRunner()(id, *this);
        return true;
    case res::ID_SET_TOLERANCE_ZERO:
        SetTransparencyTolerance(0);
        return true;
    case res::ID_PICK_COLOR_ONCE:
        // If tool 3 is already current, the saved previous tool and the flag stay untouched.
        if (m_nTool != 3) {
            m_nPrevTool = m_nTool;
            m_bPickColor = 1;
            SetToolCursor();
        }
        return true;
    case res::ID_START_NEW_TEXT:
        Deselect();
        GetDocument().RedrawImageView(false);
        return true;
    default:
        return false;
    }
}

// On false, checked has been cleared but enabled is left unwritten.
bool CImageObjectView::OnUpdatePaintCommand(unsigned id, bool* checked, bool* enabled) const
{
    const CImageDoc& doc = GetDocument();
    const bool editing = doc.UpdateEditCommand();
    *checked = false;
    if (const KindCommand* lasso = FindKind(kLassoKinds, id)) {
        *checked = m_nTool == LassoToolOfKind(lasso->kind);
        *enabled = editing;
        return true;
    }
    // A missing entry reads as 0 here, so kind 0 shows as checked while tool 20 is active.
    if (const KindCommand* blur = FindKind(kBlurKinds, id)) {
        *checked = m_nTool == 20 && platform::GetProfileInt("bss", "type", 0) == blur->kind;
        *enabled = editing;
        return true;
    }
    if (const KindCommand* dodge = FindKind(kDodgeKinds, id)) {
        *checked = m_nTool == 21 && platform::GetProfileInt("db", "type", 0) == dodge->kind;
        *enabled = editing;
        return true;
    }
    switch (id) {
    case res::ID_TOOL_OPTIONS:
        *checked = GetEngineSettings().toolOptions != 0;
        *enabled = true;
        return true;
    case res::ID_SET_TOLERANCE_ZERO:
        *enabled = GetTransparencyTolerance() != 0;
        return true;
    // Needs a floating text layer; the pointer is tested before its kind is read.
    case res::ID_START_NEW_TEXT:
        *enabled = doc.floatingLayer && doc.floatingLayer->kind == kLayerText;
        return true;
    case res::ID_BLUR_SHARPEN_SMUDGE_OPTIONS:
    case res::ID_DODGE_BURN_OPTIONS:
    case res::ID_TOLERANCE:
    case res::ID_PICK_COLOR_ONCE:
        *enabled = true;
        return true;
    default:
        return false;
    }
}

} // namespace engine
