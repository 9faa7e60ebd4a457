// The editing view's commands by handler group: each group answers the ids it has a handler for.
#include "engine/ui/ViewCommands.h"

#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"

#include <QDialog>

namespace engine {

namespace {

// Maps command ids to the view's handlers through one table, kGroups. A group's update function
// both claims an id and fills in its menu state, and its run function carries the command out. The
// view's OnUpdateCommand and OnCommand walk the table in order and stop at the first group that
// claims the id, so an id claimed twice goes to the earlier group. OnViewCommand and
// IsViewCommandEnabled enter from outside: they put the view and its document into a chain, where
// ViewCommandTarget leads back to those two walks.
constexpr unsigned kSelectByColorCommand = 43052;

// One group of the view's handlers: its update answers (true when the id is the group's) and
// its command runs.
struct ViewCommandGroup {
    // Must return false and leave ui untouched for a foreign id, because the same ui is then
    // handed to the next group.
    bool (*update)(CImageObjectView& view, unsigned id, CCmdUI& ui);
    // Called only after update has claimed the id, so it need not test for foreign ids.
    void (*run)(CImageObjectView& view, unsigned id);
};

bool updateTool(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    bool checked = false, enabled = false;
    if (!view.OnUpdateToolCommand(id, &checked, &enabled))
        return false;
    ui.Enable(enabled);
    ui.SetCheck(checked);
    return true;
}

bool isZoomCommand(unsigned id)
{
    // The fixed zoom levels are two inclusive id ranges, so an id added between FIRST and LAST is
    // claimed without a change here.
    return id == res::ID_VIEW_ACTUAL_PIXEL || id == res::ID_VIEW_ZOOM_IN || id == res::ID_VIEW_ZOOM_OUT
        || id == res::ID_VIEW_FIT_TO_WINDOW || id == res::ID_VIEW_LARGE_SIZE
        || (id >= res::ID_VIEW_MAGNIFY_FIRST && id <= res::ID_VIEW_MAGNIFY_LAST)
        || (id >= res::ID_VIEW_REDUCE_FIRST && id <= res::ID_VIEW_REDUCE_LAST);
}

bool updateZoom(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    if (!isZoomCommand(id))
        return false;
    ui.Enable();
    ui.SetCheck(view.IsZoomCommandChecked(id));
    return true;
}

bool updatePrint(CImageObjectView&, unsigned id, CCmdUI& ui)
{
    if (id != res::ID_FILE_PRINT && id != res::ID_FILE_PRINT_DIRECT && id != res::ID_FILE_PRINT_PREVIEW)
        return false;
    ui.Enable();
    return true;
}

void runPrint(CImageObjectView& view, unsigned id)
{
    // The two other print ids share OnFilePrint, which receives the id and so can tell them apart.
    if (id == res::ID_FILE_PRINT_PREVIEW)
        view.OnFilePrintPreview();
    else
        view.OnFilePrint(id);
}

// The groups whose update handler gives a check mark and an enabled state.
template <bool (CImageObjectView::*Update)(unsigned, bool*, bool*) const>
bool updateChecked(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    // The handler is a template argument, so each instantiation is a plain function whose address
    // fits ViewCommandGroup::update. Both flags start false, and whatever a handler writes before
    // refusing the id is dropped with them.
    bool checked = false, enabled = false;
    if (!(view.*Update)(id, &checked, &enabled))
        return false;
    ui.Enable(enabled);
    ui.SetCheck(checked);
    return true;
}

bool updateSelection(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    // This family reports no check mark, so the check state already in ui stays as the caller set
    // it.
    bool enabled = false;
    if (!view.OnUpdateSelectionCommand(id, &enabled))
        return false;
    ui.Enable(enabled);
    return true;
}

bool updateClipboard(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    bool enabled = false;
    if (!view.OnUpdateClipboardCommand(id, &enabled))
        return false;
    ui.Enable(enabled);
    return true;
}

bool updateStroke(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    bool enabled = false;
    if (!view.OnUpdateStrokeCommand(id, &enabled))
        return false;
    ui.Enable(enabled);
    return true;
}

bool updateSelectByColor(CImageObjectView& view, unsigned id, CCmdUI& ui)
{
    if (id != kSelectByColorCommand)
        return false;
    // The dialog (387) lives as the view's child once made; while it is open the command waits.
    const auto* dialog = view.findChild<QDialog*>(QStringLiteral("387"), Qt::FindDirectChildrenOnly);
    // findChild gives null until the dialog has been made, and a hidden dialog does not block the
    // command. The document must also allow editing.
    ui.Enable(!(dialog && dialog->isVisible()) && view.GetDocument().UpdateEditCommand());
    return true;
}

bool updateScroll(CImageObjectView&, unsigned id, CCmdUI& ui)
{
    // The scroll ids form two inclusive ranges, and ID_SCROLL_PAGE_UP is tested by itself.
    if (!((id >= res::ID_SCROLL_HOME && id <= res::ID_SCROLL_END)
            || (id >= res::ID_SCROLL_PAGE_DOWN && id <= res::ID_SCROLL_PAGE_RIGHT) || id == res::ID_SCROLL_PAGE_UP))
        return false;
    ui.Enable();
    return true;
}

// A new handler group of the view is one more line here.
constexpr ViewCommandGroup kGroups[] = {
    { updateTool, [](CImageObjectView& view, unsigned id) { view.OnToolCommand(id); } },
    { updateZoom, [](CImageObjectView& view, unsigned id) { view.OnZoomCommand(id); } },
    { updatePrint, runPrint },
    { updateClipboard, [](CImageObjectView& view, unsigned id) { view.OnClipboardCommand(id); } },
    { updateSelection, [](CImageObjectView& view, unsigned id) { view.OnSelectionCommand(id); } },
    { updateStroke, [](CImageObjectView& view, unsigned id) { view.OnStrokeCommand(id); } },
    { updateChecked<&CImageObjectView::OnUpdateColorCommand>,
        [](CImageObjectView& view, unsigned id) { view.OnColorCommand(id); } },
    { updateChecked<&CImageObjectView::OnUpdatePaintCommand>,
        [](CImageObjectView& view, unsigned id) { view.OnPaintCommand(id); } },
    { updateChecked<&CImageObjectView::OnUpdateGuideCommand>,
        [](CImageObjectView& view, unsigned id) { view.OnGuideCommand(id); } },
    { updateScroll, [](CImageObjectView& view, unsigned id) { view.OnScrollCommand(id); } },
    { updateSelectByColor, [](CImageObjectView& view, unsigned) { view.OnSelectByColor(); } },
};

} // namespace

bool CImageObjectView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    for (const ViewCommandGroup& group : kGroups)
        if (group.update(*this, id, ui))
            return true;
    return false;
}

bool CImageObjectView::OnViewCommand(unsigned id)
{
    // The targets and the chain live on the stack, so they are valid only for the duration of this
    // call.
    ViewCommandTarget view(*this);
    DocumentCommandTarget document(GetDocument());
    CCmdTarget* const chain[] = { &view, &document };
    return RouteCommand(chain, id);
}

bool CImageObjectView::IsViewCommandEnabled(unsigned id)
{
    ViewCommandTarget view(*this);
    DocumentCommandTarget document(GetDocument());
    CCmdTarget* const chain[] = { &view, &document };
    CCmdUI ui;
    // An id that no link answers counts as disabled, whatever ui holds.
    return RouteUpdate(chain, id, ui) && ui.enabled;
}

bool CImageObjectView::OnCommand(unsigned id)
{
    for (const ViewCommandGroup& group : kGroups) {
        CCmdUI probe;
        // The update handler serves here only to find the owner of the id. The state written to
        // probe is not read, so a caller that cares whether the command is enabled has to ask
        // IsViewCommandEnabled first.
        if (group.update(*this, id, probe)) {
            group.run(*this, id);
            return true;
        }
    }
    return false;
}

bool ViewCommandTarget::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    return view_.OnUpdateCommand(id, ui);
}

void ViewCommandTarget::OnCommand(unsigned id)
{
    // The interface returns nothing, so the view's answer whether it handled the id is dropped
    // here.
    view_.OnCommand(id);
}

} // namespace engine
