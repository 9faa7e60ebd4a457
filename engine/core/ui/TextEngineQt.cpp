// The font service through the window system's font engine: the stored font record becomes a
// QFont, widths come from its metrics, and text-outs are painted on the picture unsmoothed.
#include "engine/core/TextEngine.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Fonts need the window system's font database, which lives with the application object and
// its thread.
bool fontsAvailable()
{
    // The application pointer is tested first, since it is null before the application object
    // exists and its thread could not be asked for.
    return qGuiApp && QThread::currentThread() == qGuiApp->thread();
}

bool usableFont(const LogFont& record)
{
    // The values are widened before abs because the most negative int has no positive counterpart
    // in int. Each method of the engine makes this test before it builds a font.
    return std::abs(static_cast<long long>(record.height)) <= 3LL * kMaxTextFontPixels
        && std::abs(static_cast<long long>(record.width)) <= 3LL * kMaxTextFontPixels;
}

QFont toQFont(const LogFont& record)
{
    QString face;
    // The loop stops at the terminator or at the end of the array, so a name that fills the whole
    // field without a terminator is still read within bounds.
    for (std::size_t i = 0; i < sizeof record.faceName && record.faceName[i]; ++i)
        face.append(QChar(static_cast<char16_t>(Cp1252ToWide(static_cast<std::uint8_t>(record.faceName[i])))));
    QFont font;
    if (!face.isEmpty())
        font.setFamily(face);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // With kerning off, no pair spacing is added between neighbouring letters when text is
    // measured or drawn.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    // A weight of 0 leaves the font's default; other positive weights are held to 1..1000, the
    // range QFont accepts.
    if (record.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(record.weight, 1, 1000)));
    font.setItalic(record.italic != 0);
    font.setUnderline(record.underline != 0);
    font.setStrikeOut(record.strikeOut != 0);
    // A negative height is the character height; a positive one the cell height (ascent and
    // descent), reached by scaling the character height by the face's proportions.
    const int height = record.height;
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The font is first set at the wanted cell height and measured, then scaled down by the
        // ratio. For a height of 20 whose cell measures 25, the size becomes 20 * 20 / 25 = 16. At
        // least 1 is kept, as a pixel size must be positive.
        font.setPixelSize(height);
        const QFontMetrics metrics(font);
        const int cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(static_cast<long long>(height) * height / cell)));
    } else {
        font.setPixelSize(16);
    }
    // The stretch is a percentage of the face's average width, so it has to be worked out after
    // the pixel size is settled: a width of 6 against an average of 8 gives 75. Width 0 keeps the
    // natural proportions.
    if (record.width != 0) {
        const int average = QFontMetrics(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(static_cast<int>(std::abs(record.width) * 100LL / average), 1, 4000));
    }
    return font;
}

QString toQString(const std::wstring& text)
{
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The engine keeps no state between calls: each method builds its font afresh from the record, so
// measuring and drawing with one record use the same font settings.
class QtTextEngine final : public TextEngine {
public:
    bool GetMetrics(const LogFont& record, TextMetrics* metrics) override
    {
        if (!fontsAvailable() || !usableFont(record))
            return false;
        const QFontMetrics fm(toQFont(record));
        metrics->ascent = fm.ascent();
        metrics->descent = fm.descent();
        metrics->height = fm.ascent() + fm.descent();
        // A face may report negative leading, which is given as 0.
        metrics->externalLeading = std::max(0, fm.leading());
        return true;
    }

    bool GetExtent(const LogFont& record, const std::wstring& text, platform::SIZE* size) override
    {
        if (!fontsAvailable() || !usableFont(record))
            return false;
        const QFontMetrics fm(toQFont(record));
        size->cx = fm.horizontalAdvance(toQString(text));
        // The height is that of the cell, the same sum GetMetrics reports, and does not depend on
        // the text.
        size->cy = fm.ascent() + fm.descent();
        return true;
    }

    bool GetAbcWidths(const LogFont& record, AbcWidth widths[256]) override
    {
        if (!fontsAvailable() || !usableFont(record))
            return false;
        const QFontMetrics fm(toQFont(record));
        for (int c = 0; c < 256; ++c) {
            const QChar ch(static_cast<char16_t>(Cp1252ToWide(static_cast<std::uint8_t>(c))));
            const int advance = fm.horizontalAdvance(ch);
            widths[c].a = fm.leftBearing(ch);
            widths[c].c = fm.rightBearing(ch);
            // The three widths add up to the advance. With an advance of 10 and bearings of 1 and
            // -1 the middle part is 10; a negative bearing means the glyph reaches outside its
            // advance.
            widths[c].b = advance - widths[c].a - widths[c].c;
        }
        return true;
    }

    bool Draw(const TextDC& dc, std::uint8_t* pixels, int width, int height, int stride, int outlineWidth) override
    {
        if (!fontsAvailable() || !usableFont(dc.font) || !pixels || width <= 0 || height <= 0)
            return false;
        // The QImage wraps the caller's buffer without copying it, so painting writes straight
        // into the pixels, one byte each, with rows stride bytes apart.
        QImage picture(pixels, width, height, stride, QImage::Format_Grayscale8);
        const QFont font = toQFont(dc.font);
        const QFontMetrics fm(font);
        {
            // The inner block ends the painter before the pass below reads the pixels back.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setFont(font);
            for (const TextRun& run : dc.runs) {
                const QString text = toQString(run.text);
                const int advance = fm.horizontalAdvance(text);
                // The reference point within the unturned text: its left, centre or right, at
                // the top of the cell or on the baseline.
                const int horizontal = dc.align & kTextAlignCentre;
                // The halving is done in whole numbers, so centred text 31 wide starts at -15.
                const double dx = horizontal == kTextAlignCentre ? -advance / 2 : horizontal == kTextAlignRight ? -advance : 0;
                // Both drawText and addText place text by its baseline, so a reference point at
                // the top of the cell needs a shift down by the ascent.
                const double dy = (dc.align & kTextAlignBaseline) == kTextAlignBaseline ? 0 : fm.ascent();
                painter.save();
                // The origin moves to the reference point before the turn, so the text rotates
                // about that point and not about the picture's corner. Save and restore keep one
                // run's turn out of the next.
                painter.translate(run.x, run.y);
                // Escapement is in tenths of a degree counter-clockwise, while QPainter turns
                // clockwise for positive angles: 900 becomes -90 degrees.
                if (dc.font.escapement != 0)
                    painter.rotate(-dc.font.escapement / 10.0);
                // An outline strokes the glyph edges and leaves their insides unfilled; the pen is
                // centred on the edge, so half its width falls on either side.
                if (outlineWidth > 0) {
                    QPainterPath path;
                    path.addText(dx, dy, font, text);
                    painter.strokePath(path, QPen(Qt::black, outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                } else {
                    painter.setPen(Qt::black);
                    painter.drawText(QPointF(dx, dy), text);
                }
                painter.restore();
            }
        }
        // Every pixel is ink or paper, whatever smoothing the face's own hinting left.
        for (int y = 0; y < height; ++y) {
            // The pass covers the whole picture, not just the text: 127 becomes 0 and 128 becomes
            // 255.
            std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                row[x] = row[x] < 128 ? 0 : 255;
        }
        return true;
    }
};

QtTextEngine g_engine;

// The engine is defined above this constant because objects in one source file are initialised in
// order, so it is complete when its address is handed over.
const bool kInstalled = [] {
    SetTextEngine(&g_engine);
    return true;
}();

} // namespace

} // namespace engine
