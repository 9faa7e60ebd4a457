// The file browser's start-up values and the context-menu names by language.
#include "engine/core/BrowserSettings.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/profile.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace engine {

// Holds the browser's settings and the menu command names, each as one process-wide object, and
// compares menu texts with those names. LoadBrowserSettings reads the profile into the settings,
// then takes the language number from GetShellLanguage and gives it to FillShellVerbTable, which
// copies one of the constant name tables into ShellVerbTable. Menu code later finds its entries
// with MenuTextMatches against that table, so refilling it in another language makes menus built
// earlier unfindable. There is no locking around either object.
std::array<std::string, kVerbCount> ShellVerbTable;

BrowserSettings& GetBrowserSettings()
{
    // Created on the first call with the defaults of the struct, so it can be read before
    // LoadBrowserSettings has run.
    static BrowserSettings settings;
    return settings;
}

namespace {

// As atof does: leading blanks skipped, the longest number prefix taken, 0 without one; always
// in the C locale's form, whatever the user's locale.
float profileFloat(const std::string& section, const std::string& key, const char* fallback)
{
    const std::string text = platform::GetProfileString(section, key, fallback);
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    // std::from_chars does not accept a leading plus sign, so one is stepped over here. For "
    // +1.5x" the start moves to 2, and the parse takes 1.5 and stops at the x.
    if (start < text.size() && text[start] == '+')
        ++start;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    // A number too large for a double also sets an error code and so gives 0, not infinity.
    return ec == std::errc() ? static_cast<float>(value) : 0.0f;
}

using VerbNames = std::array<const char*, kVerbCount>;

// The names stand in the order of the ShellVerb enum, here and in the tables below, because they
// are copied by position. A new verb needs its text at the same place in each table: a list that
// is too short still compiles, but leaves null pointers that FillShellVerbTable would assign to
// std::string.
constexpr VerbNames kEnglish = { "P&roperties", "&Delete", "Rena&me", "&Quick View", "Send &To", "Create &Shortcut",
    "Cu&t", "&Copy", "&Paste", "&Open", "Op&en with", "&Explore", "&Map Network Drive...", "&Disconnect",
    "Map &Network Drive...", "&Disconnect Network Drive..." };
constexpr VerbNames kGerman = { "E&igenschaften", "&Löschen", "&Umbenennen", "S&chnellansicht", "S&enden an",
    "&Verknüpfung erstellen", "&Ausschneiden", "&Kopieren", "&Einfügen", "Ö&ffnen", "Öffnen &mit", "E&xplorer",
    "&Netzlaufwerk verbinden...", "Netzlaufwerk &trennen...", "&Netzlaufwerk verbinden...",
    "Netzlaufwerk &trennen..." };
constexpr VerbNames kSpanish = { "P&ropiedades", "E&liminar", "Camb&iar nombre", "Vista rápi&da", "En&viar a",
    "Cr&ear acceso directo", "C&ortar", "&Copiar", "&Pegar", "&Abrir", "&Abrir con", "E&xplorar",
    "Conectar a &unidad de Red...", "De&sconectar", "Conectar a &unidad de Red...",
    "De&sconectar de unidad de Red..." };
constexpr VerbNames kFrench = { "P&ropriétés", "&Supprimer", "Re&nommer", "&Aperçu rapide", "En&voyer vers",
    "Cr&éer un raccourci", "&Couper", "Co&pier", "C&oller", "&Ouvrir", "Ouv&rir avec", "E&xplorer",
    "Se&connecter à un lecteur réseau...", "&Déconnecter", "Se&connecter à un lecteur réseau...", "&Déconnecter" };
// The access key stands in brackets after the text, as the Japanese characters cannot carry one;
// the '&' is still part of the text when menu entries are compared.
constexpr VerbNames kJapanese = { "プロパティ(&R)", "削除(&D)", "名前の変更(&M)", "クイック ビューア(&Q)", "送る(&T)",
    "ショートカットの作成(&S)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "開く(&O)",
    "アプリケーションから開く(&E)", "エクスプローラ(&E)", "ネットワーク ドライブの割り当て(&M)...", "切断(&D)",
    "ネットワーク ドライブの割り当て(&N)...", "ネットワーク ドライブの切断(&D)..." };
constexpr VerbNames kDutch = { "&Eigenschappen", "&Verwijderen", "Naam w&ijzigen", "Sne&l weergeven", "Kopiëren n&aar",
    "Snelkoppeling &maken", "K&nippen", "&Kopiëren", "&Plakken", "&Openen", "&Openen met", "Ve&rkennen",
    "Netwerkverbinding m&aken...", "Netwerkverbinding v&rbreken...", "Netwerkverbinding m&aken...",
    "Netwerkverbinding v&rbreken..." };
constexpr VerbNames kPortuguese = { "&Propriedades", "E&xcluir", "&Renomear", "&Visualização Rápida", "En&viar para",
    "Criar atal&ho", "&Recortar", "&Copiar", "Co&lar", "A&brir", "&Abrir com", "&Explorar",
    "&Mapear unidade de rede...", "&Desconectar", "&Mapear unidade de rede...", "&Desconectar unidade de rede..." };

// Upper case for ASCII and the Latin-1 letters (two UTF-8 bytes, the same length either way);
// other characters are compared as they stand.
std::string upperText(const std::string& text)
{
    // Works on a copy and changes bytes in place, so the length stays the same. Bytes of other
    // multi-byte characters are 0x80 or above and cannot be taken for a to z.
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // The second byte holds the letter: "ö" is C3 B6 and becomes C3 96, "Ö". "ß" (C3 9F)
            // and "ÿ" (C3 BF) fall outside the range and stay as they are.
            const unsigned char next = static_cast<unsigned char>(out[i + 1]);
            // U+00E0..U+00FE map to U+00C0..U+00DE, except the division sign U+00F7.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                out[i + 1] = static_cast<char>(next - 0x20);
            // Steps over the second byte, which has been dealt with as part of this pair.
            ++i;
        }
    }
    return out;
}

} // namespace

void LoadBrowserSettings()
{
    // The section name comes from a string resource, so the resources must be available before
    // this runs.
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    BrowserSettings& s = GetBrowserSettings();
    s.noPreview = platform::GetProfileInt(def, "no preview", 0);
    s.slideShowSpeed = platform::GetProfileInt(def, "speed", 8);
    // This key and the paper size fall back to the current value, so loading again without them
    // keeps what is set, while the other keys return to fixed defaults.
    s.useActiveXPrint = platform::GetProfileInt(def, "use ActiveX print", s.useActiveXPrint);
    s.paperSize = platform::GetProfileInt(def, "paper size", s.paperSize);
    s.printOutput = platform::GetProfileInt(def, "print output", 0);
    s.printOutline = platform::GetProfileInt(def, "print outline", 1);
    s.printHeader = platform::GetProfileInt(def, "print header", 1);
    s.printLayout = platform::GetProfileInt(def, "print layout", 0);
    s.printFontIndex = platform::GetProfileInt(def, "print font index", 0);
    s.printTab = platform::GetProfileInt(def, "print tab", 4);
    // The value is cut to 16 bits, so a profile number above 65535 wraps: 65537 becomes 1.
    s.printOption = static_cast<std::uint16_t>(platform::GetProfileInt(def, "print option", 3701));
    s.printXScale = profileFloat(def, "print x scale", "1.0");
    s.printYScale = profileFloat(def, "print y scale", "1.0");
    s.printTop = profileFloat(def, "print top", "");
    s.printBottom = profileFloat(def, "print bottom", "");
    s.printLeft = profileFloat(def, "print left", "");
    s.printRight = profileFloat(def, "print right", "");
    s.searchSpreadsheet = platform::GetProfileInt(def, "search spreadsheet", 0);
    s.wholeWord = platform::GetProfileInt(def, "whole word", 0);
    s.findCase = platform::GetProfileInt(def, "find case", 0);
    FillShellVerbTable(GetShellLanguage());
}

int GetShellLanguage()
{
    std::string locale;
    // The first variable that is set and not empty wins; an empty LC_ALL does not hide LANG.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // Keeps what precedes the territory, encoding or modifier: "de_DE.UTF-8" gives "de". Without
    // any of these marks the whole text is kept, and "C" or no locale at all ends as 0, English.
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    struct Entry {
        const char* code;
        int number;
    };
    // These numbers must agree with the cases in FillShellVerbTable. The codes are compared
    // exactly, in lower case.
    constexpr Entry kLanguages[]
        = { { "de", 7 }, { "es", 10 }, { "fr", 12 }, { "ja", 17 }, { "nl", 19 }, { "pt", 22 } };
    for (const Entry& entry : kLanguages)
        if (language == entry.code)
            return entry.number;
    return 0;
}

void FillShellVerbTable(int language)
{
    // English is set beforehand, so a number without a case still leaves a complete table.
    const VerbNames* names = &kEnglish;
    switch (language) {
    case 7:
        names = &kGerman;
        break;
    case 10:
        names = &kSpanish;
        break;
    case 12:
        names = &kFrench;
        break;
    case 17:
        names = &kJapanese;
        break;
    case 19:
        names = &kDutch;
        break;
    case 22:
        names = &kPortuguese;
        break;
    default:
        break;
    }
    // Every slot is overwritten, so no name of the previous language remains.
    for (int slot = 0; slot < kVerbCount; ++slot)
        ShellVerbTable[slot] = (*names)[slot];
}

int MenuTextMatches(const std::string& menuText, const std::string& verb)
{
    // Compares bytes with the marks included, so a match also needs the same number of marks. It
    // also separates "&Abrir" from "&Abrir con" at once.
    if (menuText.size() != verb.size())
        return 1;
    const std::string a = upperText(menuText), b = upperText(verb);
    std::size_t i = 0, j = 0;
    // Each pass either skips one mark or consumes one equal byte on both sides. For "Co&py" and
    // "&Copy" the mark of the second is skipped first, C and O match, the mark of the first is
    // skipped, then P and Y match and both ends are reached.
    while (i < a.size() && j < b.size()) {
        if (a[i] == '&')
            ++i;
        else if (b[j] == '&')
            ++j;
        else if (a[i] == b[j])
            ++i, ++j;
        else
            return 1;
    }
    // The loop stops when either text runs out, so both must be used up for a match.
    return i == a.size() && j == b.size() ? 0 : 1;
}

} // namespace engine
