#pragma once

#include "generator/AlbumSettings.h"
#include "generator/PageOrder.h"
#include "generator/TemplateSet.h"
#include "platform/pictures/PictureTypes.h"
#include "schemes/SchemeLayout.h"
#include "thumbs/CaptionSources.h"
#include "thumbs/ThumbSettings.h"

#include <QString>
#include <QStringView>

#include <array>
#include <span>
#include <vector>

// Every field of a scheme, one row each: where the store keeps it, what a
// missing value loads as, the window's control that holds it, the command
// line's option that stands in for it, and where the page run takes it.
// Saving, loading, reading for the command line, the window's settings and
// the command line's overrides all go over this table, so a new setting is a
// new row and its TemplateSet member.
namespace galerix {

// Where the window shows a setting's control: the tabs with a grid of
// settings, a label on the left and the control on the right.
enum class SettingTab {
    None, // placed by its page's builder (the multi-line editors, the trees, the group size)
    Thumbnails, // "Tags para Thumbnails", below the group size
    Gallery, // "Galería", above the links
};

// How a field is held and loaded.
enum class FieldKind {
    Template, // a multi-line editor; every stored line break loads as CR LF
    Definition, // a multi-line editor whose stored text loads as it is
    Line, // a one-line text
    Number, // a spin box, stored as decimal text, loaded through the row's parse
    Directory, // a tree's selected directory
    Choice, // a drop-down list of the row's words, stored as the word chosen
    Flag, // a check box, stored as the row's first word (off) or second (on)
};

// The two directory trees.
enum class SchemeTree {
    Base, // DirTree1, the base directory (StartPath)
    Examined, // DirTree2, the directory to examine (StartPath2)
};

struct SchemeField
{
    QStringView section; // a subkey of the scheme's key (SchemeLayout.h)
    QStringView name; // the value's name in that section; a .reg file's too
    QStringView control; // the objectName of the window's control
    FieldKind kind;
    // What a missing value loads as. Directories load the default start
    // directory given at run time instead.
    QStringView fallback = {};
    // Where the page run takes the value: text for the texts, number for a
    // Number. Directories are handed to the page run apart.
    QString TemplateSet::*text = nullptr;
    int TemplateSet::*number = nullptr;
    // Number: the stored text as the control's value, within its range; may
    // raise galerix::Error, which stops a load where the field stands.
    int (*parse)(const QString &text) = nullptr;
    SchemeTree tree = SchemeTree::Base; // Directory
    // Choice and Flag: the words the value is stored as. A stored word loads
    // in any letter case and with blanks around it as written here, an empty
    // text as the first word; any other text loads as stored, for the row's
    // check to refuse.
    std::span<const QStringView> words = {};
    // A value the page run refuses, checked before the window stores
    // anything: raises galerix::Error with the page run's own words.
    void (*check)(const QString &text) = nullptr;
    // Among the checked fields, the place of this one's check in the page
    // run, so that of two refused values the window tells the same one.
    int checkTurn = 0;

    // The window's control, made from the row for a Line (a one-line edit), a
    // Number (a spin box), a Choice (a drop-down list) and a Flag (a check
    // box): its tab and its line in that tab's grid; its label's text, in
    // Spanish with its mnemonic, and the label's objectName (a Flag has no
    // label: the text is the box's own); its tooltip.
    SettingTab tab = SettingTab::None;
    int line = 0;
    QStringView label = {};
    QStringView labelName = {};
    QStringView hint = {};
    // Number: the control's range, which the command line's option holds to
    // as well, and what the control shows at its minimum (empty: the number).
    int minimum = 0;
    int maximum = 0;
    QStringView minimumText = {};
    // Choice: what the list shows for each of the words, in their order.
    std::span<const QStringView> captions = {};
    // The option of --generate that stands in for the stored value for one
    // run ("--album-depth"); empty when the command line has none. Its help
    // lines are cli/CliMessages.h's.
    QStringView option = {};
};

// The page orders as the "&Orden" list shows them, in PageOrderNames' order.
inline constexpr std::array<QStringView, 4> PageOrderCaptions{
    u"Por tipos (como siempre)", u"Por nombre", u"Por fecha de toma", u"Por última modificación"};

// A stored group size: decimal text with an optional sign, brought into
// 0..100. Raises "'<text>' is not a valid integer value".
int parseGroupSize(const QString &text);

// A stored thumbnail size: a whole number brought into 16..2000; anything
// else gives the default, 200.
int parseThumbSize(const QString &text);

// The stored albums' depth and page size: a whole number brought into
// 0..MaxAlbumDepth and 0..MaxPageSize; anything else loads as 0, the page of
// old, so that a scheme written by hand or by a later version still loads.
int parseAlbumDepth(const QString &text);
int parsePageSize(const QString &text);

// Raise the page run's error for a value it refuses: a list of picture
// types, a page order, a Reverse value, a list of caption sources.
void checkPictureTypes(const QString &text);
void checkPageOrder(const QString &text);
void checkReverse(const QString &text);
void checkCaptionSources(const QString &text);

// In store order: saves write and loads apply the fields in this order.
inline constexpr std::array SchemeFieldTable{
    SchemeField{.section = layout::TagsSection,
                .name = u"StartBody",
                .control = u"StartBody",
                .kind = FieldKind::Template,
                .text = &TemplateSet::StartBody},
    SchemeField{.section = layout::TagsSection,
                .name = u"EndBody",
                .control = u"EndBody",
                .kind = FieldKind::Template,
                .text = &TemplateSet::EndBody},
    SchemeField{.section = layout::TagsSection,
                .name = u"StartGroup1",
                .control = u"StartGroup1",
                .kind = FieldKind::Template,
                .text = &TemplateSet::StartGroup1},
    SchemeField{.section = layout::TagsSection,
                .name = u"StartGroup2",
                .control = u"StartGroup2",
                .kind = FieldKind::Template,
                .text = &TemplateSet::StartGroup2},
    SchemeField{.section = layout::TagsSection,
                .name = u"EndGroup1",
                .control = u"EndGroup1",
                .kind = FieldKind::Template,
                .text = &TemplateSet::EndGroup1},
    SchemeField{.section = layout::TagsSection,
                .name = u"EndGroup2",
                .control = u"EndGroup2",
                .kind = FieldKind::Template,
                .text = &TemplateSet::EndGroup2},
    SchemeField{.section = layout::TagsSection,
                .name = u"MiddleThumbnail",
                .control = u"MiddleThumbnail",
                .kind = FieldKind::Template,
                .text = &TemplateSet::MiddleThumbnail},
    SchemeField{.section = layout::TagsSection,
                .name = u"Group",
                .control = u"GroupCant",
                .kind = FieldKind::Number,
                .fallback = u"1",
                .number = &TemplateSet::Group,
                .parse = parseGroupSize,
                .label = u"Agrupar",
                .labelName = u"Label2",
                .minimum = layout::MinGroup,
                .maximum = layout::MaxGroup},
    SchemeField{.section = layout::TagsSection,
                .name = u"ThumbSize",
                .control = u"ThumbSize",
                .kind = FieldKind::Number,
                .fallback = u"200",
                .number = &TemplateSet::ThumbSize,
                .parse = parseThumbSize,
                .tab = SettingTab::Thumbnails,
                .line = 0,
                .label = u"Lado de las miniaturas (píxeles)",
                .labelName = u"Label17",
                .minimum = layout::MinThumbSize,
                .maximum = layout::MaxThumbSize},
    SchemeField{.section = layout::TagsSection,
                .name = u"ThumbFolder",
                .control = u"ThumbFolder",
                .kind = FieldKind::Line,
                .fallback = DefaultThumbFolder,
                .text = &TemplateSet::ThumbFolder,
                .check = checkThumbFolder,
                .checkTurn = 2,
                .tab = SettingTab::Thumbnails,
                .line = 1,
                .label = u"Carpeta de miniaturas",
                .labelName = u"Label18",
                .hint = u"Dentro del directorio base; por ejemplo «miniaturas»."},
    SchemeField{.section = layout::TagsSection,
                .name = u"PictureTypes",
                .control = u"PictureTypes",
                .kind = FieldKind::Line,
                .fallback = DefaultPictureTypes,
                .text = &TemplateSet::PictureTypes,
                .check = checkPictureTypes,
                .checkTurn = 1,
                .tab = SettingTab::Thumbnails,
                .line = 2,
                .label = u"Tipos de imagen",
                .labelName = u"Label19",
                .hint = u"Una pasada por tipo, en este orden: gif, jpg, png, webp, tif, heic, avif."},
    SchemeField{.section = layout::TagsSection,
                .name = u"CaptionSources",
                .control = u"CaptionSources",
                .kind = FieldKind::Line,
                .fallback = thumbs::DefaultCaptionSources,
                .text = &TemplateSet::CaptionSources,
                .check = checkCaptionSources,
                .checkTurn = 5,
                .tab = SettingTab::Gallery,
                .line = 2,
                .label = u"&Fuentes de los pies de foto",
                .labelName = u"Label21",
                .hint
                = u"Por ejemplo «txt xmp iptc exif», en el orden en que se buscan; none: sin pies de foto."},
    SchemeField{.section = layout::TagsSection,
                .name = u"Order",
                .control = u"Order",
                .kind = FieldKind::Choice,
                .fallback = PageOrderNames[0],
                .text = &TemplateSet::Order,
                .words = PageOrderNames,
                .check = checkPageOrder,
                .checkTurn = 3,
                .tab = SettingTab::Gallery,
                .line = 0,
                .label = u"&Orden",
                .labelName = u"Label20",
                .hint = u"El orden de las entradas en la página.",
                .captions = PageOrderCaptions},
    SchemeField{.section = layout::TagsSection,
                .name = u"Reverse",
                .control = u"Reverse",
                .kind = FieldKind::Flag,
                .fallback = ReverseNames[0],
                .text = &TemplateSet::Reverse,
                .words = ReverseNames,
                .check = checkReverse,
                .checkTurn = 4,
                .tab = SettingTab::Gallery,
                .line = 1,
                .label = u"Orden &inverso",
                .hint = u"De la última entrada a la primera, en el orden elegido."},
    SchemeField{.section = layout::TagsSection,
                .name = u"AlbumDepth",
                .control = u"AlbumDepth",
                .kind = FieldKind::Number,
                .fallback = u"0",
                .number = &TemplateSet::AlbumDepth,
                .parse = parseAlbumDepth,
                // Line 3 is the bevel between the page's settings and the albums'.
                .tab = SettingTab::Gallery,
                .line = 4,
                .label = u"Niveles de á&lbumes",
                .labelName = u"Label22",
                .hint = u"0: solo el directorio examinado; 1: también cada subcarpeta, como un álbum con su "
                        u"página; 2: las subcarpetas de estas, y así.",
                .minimum = 0,
                .maximum = MaxAlbumDepth,
                .option = u"--album-depth"},
    SchemeField{.section = layout::TagsSection,
                .name = u"PageSize",
                .control = u"PageSize",
                .kind = FieldKind::Number,
                .fallback = u"0",
                .number = &TemplateSet::PageSize,
                .parse = parsePageSize,
                .tab = SettingTab::Gallery,
                .line = 5,
                .label = u"Entradas por &página",
                .labelName = u"Label23",
                .hint = u"0: todas en una página.",
                .minimum = 0,
                .maximum = MaxPageSize,
                .minimumText = u"todas",
                .option = u"--page-size"},
    // Small templates of the header and footer: their line breaks follow
    // the header's, should the user spread one over several lines.
    SchemeField{.section = layout::TagsSection,
                .name = u"LinkUp",
                .control = u"LinkUp",
                .kind = FieldKind::Template,
                .fallback = DefaultLinkUp,
                .text = &TemplateSet::LinkUp},
    SchemeField{.section = layout::TagsSection,
                .name = u"LinkPrev",
                .control = u"LinkPrev",
                .kind = FieldKind::Template,
                .fallback = DefaultLinkPrev,
                .text = &TemplateSet::LinkPrev},
    SchemeField{.section = layout::TagsSection,
                .name = u"LinkNext",
                .control = u"LinkNext",
                .kind = FieldKind::Template,
                .fallback = DefaultLinkNext,
                .text = &TemplateSet::LinkNext},
    SchemeField{.section = layout::DefTextSection,
                .name = u"DefTextPairs",
                .control = u"DefTextPairs",
                .kind = FieldKind::Definition,
                .fallback = layout::DefaultDefinition,
                .text = &TemplateSet::DefTextPairs},
    SchemeField{.section = layout::DefTextSection,
                .name = u"DefTextNones",
                .control = u"DefTextNones",
                .kind = FieldKind::Definition,
                .fallback = layout::DefaultDefinition,
                .text = &TemplateSet::DefTextNones},
    SchemeField{.section = layout::DefTextSection,
                .name = u"DefTextAlbum",
                .control = u"DefTextAlbum",
                .kind = FieldKind::Definition,
                .fallback = DefaultAlbumDefinition,
                .text = &TemplateSet::DefTextAlbum},
    SchemeField{.section = layout::OptionsSection,
                .name = u"StartPath",
                .control = u"DirTree1",
                .kind = FieldKind::Directory,
                .tree = SchemeTree::Base},
    SchemeField{.section = layout::OptionsSection,
                .name = u"StartPath2",
                .control = u"DirTree2",
                .kind = FieldKind::Directory,
                .tree = SchemeTree::Examined},
};

// The row of a value name; nullptr when there is none.
constexpr const SchemeField *findSchemeField(QStringView name)
{
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.name.size() != name.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < name.size() && same; ++i)
            same = field.name[i] == name[i];
        if (same)
            return &field;
    }
    return nullptr;
}

// The row of a command-line option ("--page-size"); nullptr when there is none.
const SchemeField *findSchemeOption(QStringView option);

// Puts a field's value, as the store holds it once loaded, where the page
// run takes it; a Number through the row's parse, which may raise.
void putTemplate(TemplateSet &templates, const SchemeField &field, const QString &value);

// The rows with a check, in the order the page run makes its checks.
std::vector<const SchemeField *> checkedSchemeFields();

// A stored Choice or Flag as the row's word it names (see
// SchemeField::words), or the text as stored when it names none.
QString canonicalWord(const SchemeField &field, const QString &stored);

} // namespace galerix
