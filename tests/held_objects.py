#!/usr/bin/env python3
"""Every holder of a deleted object or another view is walked, lets go, or cannot be reached.

Enumerates from the engine's sources every pointer or reference to a document, layer (or layer
image), view, tool, draw core, image-map area, channel or folder node that is kept where a
deletion or a switch of view, document or layer can outlive it:
- in a namespace-scope variable or a function's static, directly or through the records it
  holds (one record inside another, bases included);
- in a member of a window (a class with a Qt base);
- in a tool's private record (the types stored in a ToolRecord's privateRecord).
An owned copy (unique_ptr) is no holder. Each holder found must be named by the table below,
which says how it was walked (tests/engine/dialogs/ui/held_objects_test.cpp, EveryHolder/...)
or why it lets go or cannot be reached; a holder the table does not name fails, and so does an
entry that names none. Run by ctest as `held_objects.py <source dir>`; --list prints the holders
with what the table says.
"""
import fnmatch
# (file regex, holder regex, what is done about it); the first match wins.
DISPOSITIONS = [
    # walked
    ('engine/document/DrawTools.cpp', 'gesture.polygon',
     'walked ImageMapPolygon: the area\'s destructor ends the gesture (Delete, the map list\'s delete); a press in another map view starts afresh; the view\'s destructor resets the gesture'),
    ('engine/pixel/curve_stroke.cpp', 'g_(current|pending)',
     'walked CurveStroke, CurveInAnotherView, CurveThroughScrollAndZoom: the view\'s OnDestroy and a tool command abandon it; a press in another view abandons it there; scroll, zoom and size redraw it'),
    ('engine/pixel/tools.cpp', 'cores', 'walked OutlineCanvas, CurveThroughScrollAndZoom: DrawCoreFree takes a core out; each start ties the canvas to its view'),
    ('engine/pixel/tools.cpp', 'g_activeTool', 'walked MeasurePanel, CurveStroke: the view\'s OnDestroy frees the active tool working on it or on its document\'s images'),
    ('*', '(BlendToolRecord|CropTool|MoveTool|MeasureTool|PaintCore|ScissorsTool|TransformCore|BezierCurve)::.*(drawCore|core|outline)$',
     'walked OutlineCanvas (the blend tool): every draw core starts on the view of the press; the record goes with the active tool'),
    ('engine/dialogs/document/DarkRoomAdjustments.cpp', 'adjustments\\.', 'walked DarkRoom: closing the document and deleting the layer end the pending move'),
    ('engine/document/CurvesTool.cpp', 'record\\.', 'walked CurvesAfterALayerChange: the press reopens the image map on the new layer; the view\'s OnDestroy halts the tool, which aborts it'),
    ('engine/dialogs/ui/TransformPanels.h', '', 'walked MeasurePanel'),
    ('engine/browser/ui/CFolderTreeView.h', '', 'walked FolderTree: the model\'s onRemoving clears them'),
    ('engine/document/MoveTool.cpp', 'g_drag\\.', 'held only from a press to its release (the mouse is captured); abandonDrag on tool free'),
    # let go, not walked this round
    ('engine/document/(ColorAdjustments|Levels|ImageMap).cpp', 'record\\.', 'lets go with the view: its OnDestroy frees the dialog\'s tool, which aborts the image map; a layer deleted while the dialog is open: not walked this round'),
    ('engine/document/CloneSmudgeTools.cpp', 'state\\.', 'lets go: the image hook (CDibImage destructor, forgetImage) clears the source; the source view goes with the tool'),
    ('engine/pixel/bezier.cpp', 'g_link\\.', 'lets go: cleared when the path tool is freed, which the view\'s OnDestroy does'),
    ('engine/pixel/paint_core.cpp', 'core\\.', 'lets go: the stroke command core is set up afresh at the start of each stroke command and read only inside it'),
    ('*', '(MoveTool|PaintCore|ScissorsTool|TransformCore|BezierCurve)::', 'lets go: a tool record goes with the active tool, freed by its view\'s OnDestroy'),
    ('engine/ui/CMapListWnd.(cpp|h)', '', 'lets go: the image-map view\'s destructor sends kMapListForgetDocument'),
    ('engine/ui/CMainFrame.h', '', 'lets go: a QPointer'),
    ('engine/dialogs/ui/CTextDlg.cpp', 'made', 'lets go: QPointer values; the key is compared only'),
    ('engine/dialogs/ui/EffectDialogWindows.cpp', '', 'lets go: DocumentContentsDeleted deletes the window and erases the entry when its document closes; a Frame window inside a loop of its own (a message of its OK, its menu) holds its picture and is let go instead, deleting itself once the loop returns'),
    ('engine/dialogs/ui/CSwatchBar.h', '', 'unreachable: nothing sets the linked document'),
    ('engine/ui/ViewShapes.cpp', 'g_borrowed', 'unreachable: set and given back inside one stroke call'),
    ('engine/pixel/lighting.(cpp|h)', '', 'unreachable: the lighting dialog is modal'),
    ('engine/document/SelectionOps.cpp', 'clipboard', 'lets go: the clipboard holds its own copy of the picture'),
    ('engine/pixel/paint_core.cpp', 'g_strokeStart', 'no holder: the stroke\'s own copy of the image as it was'),
    ('engine/ui/ViewOutline.cpp', 'geometries', 'lets go: the entry is erased when its view is destroyed'),
    ('engine/dialogs/ui/CTextDlg.h', '', 'lets go: the modeless text dialog compares its layer with the document\'s before any use; a layer that left the document is made again as a step of its own (PanelsFollow.WorkBesideTheOpenTextWindowIsUndoneStepByStep)'),
    ('engine/ui/HistogramView.cpp', '', 'lets go: the histogram is counted at init; the layer is not read after'),
    # windows that hold their document: owned by the document's frame, or modal
    ('engine/ui/(COffScreenDIBViewIndex|COffScreenObjectDIBView|CSelection|CImageMapView).h', '', 'lets go: the view (or its part) is owned by the document\'s frame and goes before the document'),
    ('engine/ui/(ImageMapPages|HtmlCodeDialogs).h', '', 'unreachable: modal sheet or dialog'),
    ('engine/dialogs/ui/(CFrameDlg|CImageInfoDlg|CLightingDlg|CSaveImageDlg|CNewImageDlg|SelectionDialogs|EffectDialogKit|CPhotoPrintDlg).(h|cpp)', '', 'unreachable: modal dialog'),
    ('engine/document/FilterDialogs.h', '', 'unreachable: modal dialog'),
    ('engine/dialogs/document/FilterPreview.h', 'preview_\\.document_', 'unreachable: the filter dialogs that own a preview are modal'),
    ('engine/document/ImageMap.h', 'CBacklightingDlg', 'unreachable: modal dialog'),
    ('engine/core/PixelRegions.h', 'CBacklightingDlg', 'unreachable: modal dialog'),
    ('engine/document/CImageDoc.h', 'CLayerLocationDlg', 'unreachable: the Layer Location dialog is modal, and a road that frees layers ends it first as its Cancel'),
    ('engine/document/PictureHold.cpp', 'waiting', 'no holder: a document waits there only while a hold that must be waited for is on it, which its contents\' deletion checks for, and leaves it when that hold lets go; compared only'),
    ('engine/document/PictureHold.cpp', 'taken', 'no holder: a hold lives on its holder\'s stack until the holder\'s loop returns; its document is compared only, and the roads that free the document end or wait for it first'),
    ('engine/pixel/tools.cpp', 'g_beside', 'lets go: a view\'s tool record beside an adjustment\'s is freed by the view\'s OnDestroy (a document closing destroys its views) and by the next tool choice; before any use the view checks that its picture is still one of its document\'s and frees it otherwise; the view is compared only'),
    ('engine/dialogs/ui/CConvertOptimizeDlg.h', '', 'lets go: one per document, owned by its optimize settings'),
    ('engine/document/(OptimizeSettings|ColorTable).h', '', 'lets go: per-document optimize and colour-table windows go with their document'),
    ('engine/dialogs/(ui/CLayerLocationDlg.cpp|document/LayerLocation.h)', '', 'unreachable: the Layer Location dialog is modal (exec, application-modal), so nothing deletes its layer while it runs'),
    ('engine/dialogs/ui/(CLayerBar|CChannelBar|CHistoryBar|CImageTrayBar|CNavigatorBar).(h|cpp)', '', 'not walked this round (panels\' refreshes are another developer\'s): the panel is told of document and layer changes'),
]

import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else '.'
KINDS = r'(?:CImageDoc|CSprite|CImageObjectView|CImageMapView|CImageViewIndex|CDockChildWnd|ToolRecord|CDrawObj|CDrawPoly|CDrawRect|CChannel|FolderNode|DrawCore|CurveStroke|CDibImage)'
HOLDING = re.compile(r'(?:\b' + KINDS + r'\s*[*&])|(?:QPointer\s*<\s*' + KINDS + r'\s*>)|(?:<\s*(?:const\s+)?' + KINDS + r'\s*\*)')
def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)
    text = re.sub(r"'(?:[^'\\\n]|\\.)'", "''", text)
    return re.sub(r'^\s*#[^\n]*', '', text, flags=re.M)
def scan(text):
    """Statements with their scope: 'ns' at namespace scope, 'fn' in a function body, or the
    class name for a member; a function-body statement is reported only when it starts with static."""
    stack, cur, out = [], '', []
    for ch in text:
        if ch == '{':
            head = cur.strip()
            m = re.search(r'\b(class|struct|union)\s+(\w+)[^;]*$', head)
            if re.search(r'\bnamespace\b[\w\s:]*$', head) or re.search(r'extern\s+""\s*$', head):
                stack.append(('ns', None))
            elif m and not re.search(r'\)\s*(const\s*)?(override\s*)?$', head) and not re.search(r'=\s*$', head):
                stack.append(('class', m.group(2), head))
            elif re.search(r'\benum\b', head):
                stack.append(('enum', None))
            elif stack and stack[-1][0] in ('ns', 'class') and re.search(r'\)\s*(const)?\s*(noexcept)?\s*(override|final)?\s*(->[^{]*)?$|\)\s*:.*$', head) or (stack and stack[-1][0] == 'fn') or re.search(r'^\s*(else|do|try)\s*$', head) or not stack and re.search(r'\)\s*(const)?\s*$', head):
                stack.append(('fn', None))
            elif re.search(r'(=|\breturn|,|\(|\{)\s*$', head) or re.search(r'\w\s*$', head) and stack and stack[-1][0] in ('ns', 'class') and not re.search(r'\)', head):
                stack.append(('init', None))
            else:
                stack.append(('fn', None))
            if stack[-1][0] in ('init',):
                cur += ch
            else:
                cur = ''
            continue
        if ch == '}':
            kind = stack.pop() if stack else ('ns', None)
            if kind[0] == 'init':
                cur += ch
            else:
                cur = ''
            continue
        if stack and stack[-1][0] == 'init':
            cur += ch
            continue
        if ch == ';':
            scope = 'ns' if all(s[0] == 'ns' for s in stack) else (stack[-1][1] if stack[-1][0] == 'class' else 'fn')
            outer = [s[1] for s in stack if s[0] == 'class']
            out.append((scope, cur.strip(), outer, [s[2] for s in stack if s[0] == 'class']))
            cur = ''
            continue
        cur += ch
    return out
records = {}   # struct name -> [(file, member, decl)]
allmembers = {}
bases = {}
variables = [] # (file, scope, name, type-decl)
for d, _, fs in os.walk(os.path.join(ROOT, 'engine')):
    for f in sorted(fs):
        if not f.endswith(('.cpp', '.h')):
            continue
        path = os.path.join(d, f)
        rel = os.path.relpath(path, ROOT)
        text = strip(open(path, encoding='utf-8', errors='replace').read())
        for m in re.finditer(r'\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{', text):
            bases.setdefault(m.group(1), set()).update(re.findall(r'(?:public|protected|private)?\s*([\w:]+)', m.group(2)))
        for scope, stmt, outer, heads in scan(text):
            stmt = re.sub(r'^(?:(?:public|private|protected)\s*:\s*)+', '', stmt)
            if not stmt or re.match(r'(using|typedef|template|friend|return|namespace|enum|class\s+\w+$|struct\s+\w+$|#)', stmt):
                continue
            if re.search(r'std::function|\(\s*\*\s*\w*\s*\)\s*\(', stmt):
                continue
            if scope == 'fn' and not re.match(r'static\b', stmt):
                continue
            decl = re.sub(r'\s*(=|\{).*$', '', stmt, flags=re.S).strip()
            if '(' in decl:
                continue  # a function declaration or a call
            m = re.search(r'(\w+)\s*(\[[^\]]*\])?$', decl)
            if not m:
                continue
            name, typ = m.group(1), decl[:m.start()].strip()
            if not typ or re.match(r'^(static\s+)?(constexpr|const\s+(int|char|unsigned|double|bool))', typ):
                continue
            if scope in ('ns', 'fn'):
                variables.append((rel, scope, name, typ))
            else:
                allmembers.setdefault(scope, []).append((rel, name, typ))
KIND_NAMES = set(re.findall(r'\w+', KINDS))
def holding(cls, seen=()):
    # What a record holds: its own members of the kinds, those of the records it contains or
    # points to, and those of its bases. A record of the kinds themselves is no holder.
    if cls in seen or cls in KIND_NAMES:
        return []
    out = []
    for rel, name, typ in allmembers.get(cls, []):
        if re.search(r'unique_ptr\s*<\s*' + KINDS + r'\s*>', typ) or name == 'operator':
            continue  # owned, not held
        if HOLDING.search(typ):
            out.append((rel, name, typ))
            continue
        for t in re.findall(r'\w+', typ):
            if t in allmembers and t != cls and not is_window(t):
                out += [(r, name + '.' + n, ty) for r, n, ty in holding(t, seen + (cls,))]
    for b in bases.get(cls, ()):
        out += holding(b.split('::')[-1], seen + (cls,))
    return out
def is_window(cls, seen=()):
    for b in bases.get(cls, ()):
        b = b.split('::')[-1]
        if re.match(r'Q[A-Z]\w+$', b) or (b not in seen and is_window(b, seen + (cls,))):
            return True
    return False
for cls in list(allmembers):
    records[cls] = holding(cls)
records = {k: v for k, v in records.items() if v}
holders = []
for rel, scope, name, typ in variables:
    if HOLDING.search(typ):
        holders.append(('variable', rel, name, typ))
        continue
    for t in re.findall(r'\w+', typ):
        if t in records:
            for mrel, mname, mtyp in records[t]:
                holders.append(('variable', rel, name + '.' + mname, t + ': ' + mtyp))
for cls, ms in records.items():
    if is_window(cls):
        for mrel, mname, mtyp in ms:
            holders.append(('window', mrel, cls + '::' + mname, mtyp))
# the tools' private records
tooltypes = set()
for d, _, fs in os.walk(os.path.join(ROOT, 'engine')):
    for f in fs:
        if f.endswith('.cpp'):
            t = strip(open(os.path.join(d, f), encoding='utf-8', errors='replace').read())
            tooltypes.update(re.findall(r'static_cast<(\w+)\s*\*>\(\s*\w+->privateRecord\)', t))
            tooltypes.update(re.findall(r'privateRecord\s*=\s*new\s+(\w+)', t))
for t in sorted(tooltypes):
    for mrel, mname, mtyp in records.get(t, []):
        holders.append(('tool', mrel, t + '::' + mname, mtyp))
found, seen = [], set()
for h in sorted(holders):
    if (h[1], h[2]) not in seen:
        seen.add((h[1], h[2]))
        found.append(h)


def disposition(path, holder):
    for index, (files, name, text) in enumerate(DISPOSITIONS):
        if (files == '*' or re.fullmatch(files, path)) and re.search(name, holder):
            return index, text
    return None, None


used, missing = set(), []
for kind, path, holder, typ in found:
    index, text = disposition(path, holder)
    if index is None:
        missing.append(f'{kind} {path} {holder} ({typ})')
        continue
    used.add(index)
    if '--list' in sys.argv:
        print(f'{kind}\t{path}\t{holder}\t{text}')
stale = [DISPOSITIONS[i][:2] for i in range(len(DISPOSITIONS)) if i not in used]
# A walk the table names is one the test runs.
walk_test = open(os.path.join(ROOT, 'tests/engine/dialogs/ui/held_objects_test.cpp'), encoding='utf-8').read()
walks = set(re.findall(r'"(\w+)"', walk_test[walk_test.find('INSTANTIATE_TEST_SUITE_P'):]))
for files, name, text in DISPOSITIONS:
    for walk in re.findall(r'\b[A-Z]\w+', text.split(':')[0]) if text.startswith('walked') else []:
        if walk not in walks:
            missing.append(f'the walk {walk} is not in the held-objects test')
for m in missing:
    print('holder not in the table:', m)
for s in stale:
    print('table entry naming no holder:', s)
sys.exit(1 if missing or stale else 0)
