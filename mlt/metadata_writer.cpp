// Writes the filter's descriptions from its tables (filter_settings.h), each where its reader
// looks for it under FOLDER:
//   data/lumora/filter_lumora.yml  MLT's metadata (`melt -query filter=lumora`, editors' lists)
//   kdenlive/lumora.xml            Kdenlive's effect description: the properties as controls
//   shotcut/lumora/meta.qml        Shotcut's filter: its name and service,
//   shotcut/lumora/ui.qml          and its controls,
//   shotcut/lumora/vui.qml         and the rect on its monitor
//
//   lumora_mlt_metadata FOLDER VERSION
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "filter_settings.h"

namespace {

using namespace lumora;
namespace fs = std::filesystem;

// A string in double quotes, as YAML and QML both read it.
std::string Quoted(std::string_view text) {
    // Only the quote and the backslash get a backslash before them, so say "hi" comes out as "say
    // \"hi\"" with its outer quotes. A line break or tab would pass through as it is; the texts
    // given here are expected to be single lines.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Text for an XML attribute or element.
std::string Escaped(std::string_view text) {
    // The text is read once and the result is built apart from it, so the ampersands of the
    // entities written here are not escaped again: a<b&c becomes a&lt;b&amp;c. An apostrophe is
    // left alone, so an attribute holding this text must stand in double quotes.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Makes a label from a property name or word by moving its first letter from lower to upper case:
// for black, 'b' - 'a' + 'A' gives 'B', so Black. The name must not be empty and must begin with a
// letter from a to z, since the shift is applied without a test. The rest of the name is kept as
// written.
std::string Title(std::string_view name) {
    std::string title(name);
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

// Calls write for each property that takes a word, in the order they are shown.
void ForEachChoice(const std::function<void(std::string_view name, std::string_view fallback,
                                            const std::vector<std::string_view>& words,
                                            const std::string& described)>& write) {
    // A generic lambda, because each option is a template over its own enum and the four cannot
    // share one array or loop type.
    const auto each = [&write](const auto& option) {
        std::vector<std::string_view> words;
        for (const auto& entry : option.values) {
            // Entries that IsFirstName turns down are not offered as words to choose.
            if (host::IsFirstName(option.values, entry)) {
                words.push_back(entry.name);
            }
        }
        // The default goes out as its word, not as the enum value. The word list and the
        // description live only for this call, so a writer must put them out or copy them before
        // it returns. The description always holds ": " between the help and the names, which
        // matters to WriteYaml.
        write(option.name, host::NameOf(option.values, option.fallback), words,
              std::string(option.help) + ": " + host::NamesText(option.values, true));
    };
    // This order is the order of the properties in the YAML, in Kdenlive's list and in Shotcut's
    // panel. An option added here reaches these with no change to the writers.
    each(host::TrailOption);
    each(host::SampleMappingOption);
    each(host::ProgrammeOption);
    each(mlt::BackgroundOption);
}

// Writes the header, one block per choice, then the rect. Free text goes through Quoted, because a
// bare YAML value may not contain ": ", as the descriptions do. The version is quoted so that one
// like 1.10 stays text and is not read as the number 1.1. Identifiers, defaults and words of the
// choices go out bare, so the tables must keep them to plain words.
void WriteYaml(std::ostream& out, std::string_view version) {
    out << "schema_version: 7.0\n"
        << "type: filter\n"
        << "identifier: " << mlt::FilterId << "\n"
        << "title: " << mlt::FilterTitle << "\n"
        << "version: " << Quoted(version) << "\n"
        << "license: MIT\n"
        << "language: en\n"
        << "tags:\n  - Video\n  - Audio\n"
        << "description: " << Quoted(mlt::FilterHelp) << "\n"
        << "parameters:\n";
    ForEachChoice([&out](std::string_view name, std::string_view fallback,
                         const std::vector<std::string_view>& words, const std::string& described) {
        // The indentation carries the structure: the dash opens a parameter at two spaces, its
        // keys line up at four, and the words sit at six under values. A key moved out of line
        // would belong to something else.
        out << "  - identifier: " << name << "\n"
            << "    title: " << Quoted(Title(name)) << "\n"
            << "    type: string\n"
            << "    description: " << Quoted(described) << "\n"
            << "    default: " << fallback << "\n"
            << "    values:\n";
        for (const std::string_view word : words) {
            out << "      - " << word << "\n";
        }
        out << "    mutable: yes\n"
            << "    widget: combo\n";
    });
    // The rect has no table of words, so it is written by hand after the choices. Unlike them it
    // is marked as animated, and its default is the percentage form, 0 0 100% 100%.
    out << "  - identifier: " << mlt::RectName << "\n"
        << "    title: " << Quoted(Title(mlt::RectName)) << "\n"
        << "    type: rect\n"
        << "    description: " << Quoted(mlt::RectHelp) << "\n"
        << "    default: " << Quoted(mlt::RectDefault) << "\n"
        << "    mutable: yes\n"
        << "    animation: yes\n";
}

// Kdenlive puts a new effect's rect at the profile's size itself (%width, %height).
void WriteKdenlive(std::ostream& out) {
    out << "<?xml version=\"1.0\"?>\n"
        << "<!DOCTYPE kpartgui>\n"
        << "<effect tag=\"" << mlt::FilterId << "\" id=\"" << mlt::FilterId << "\">\n"
        << "    <name>" << mlt::FilterTitle << "</name>\n"
        << "    <description>" << Escaped(mlt::FilterHelp) << "</description>\n"
        << "    <author>The Lumora developers</author>\n";
    ForEachChoice([&out](std::string_view name, std::string_view fallback,
                         const std::vector<std::string_view>& words, const std::string& described) {
        // Two lists built side by side: the words the filter takes, parted by semicolons, and the
        // labels shown for them, parted by commas. For the background they are black;transparent
        // and Black,Transparent. Kdenlive pairs them by position, so both must grow in the same
        // step, and no word may contain either separator.
        std::string list;
        std::string shown;
        // Built by appending: GCC 12 at -O3 sees a false overlap in a concatenation that starts
        // from a literal.
        for (const std::string_view word : words) {
            // The two lists are filled together, so testing one tells whether both need a
            // separator.
            if (!list.empty()) {
                list += ';';
                shown += ',';
            }
            list += word;
            shown += Title(word);
        }
        // Only the description is escaped. The name, default and words go into the attributes as
        // they are, so the tables must keep them free of quotes, ampersands and angle brackets.
        out << "    <parameter type=\"list\" name=\"" << name << "\" default=\"" << fallback
            << "\" paramlist=\"" << list << "\">\n"
            << "        <paramlistdisplay>" << shown << "</paramlistdisplay>\n"
            << "        <name>" << Title(name) << "</name>\n"
            << "        <comment>" << Escaped(described) << "</comment>\n"
            << "    </parameter>\n";
    });
    // The filter's rect is four numbers, X Y W H, so the control is told to leave opacity out.
    out << "    <parameter type=\"animatedrect\" name=\"" << mlt::RectName
        << "\" default=\"0 0 %width %height\" opacity=\"false\">\n"
        << "        <name>" << Title(mlt::RectName) << "</name>\n"
        << "        <comment>" << Escaped(mlt::RectHelp) << "</comment>\n"
        << "    </parameter>\n"
        << "</effect>\n";
}

// The service name must be the one the module registers in lumora_mlt.cpp, where it is a literal
// of its own: changing FilterId alone would leave Shotcut asking for a filter MLT does not know.
// The qml and vui entries name the files main writes beside this one.
void WriteShotcutMeta(std::ostream& out) {
    out << "import QtQuick 2.0\n"
        << "import org.shotcut.qml 1.0\n\n"
        << "Metadata {\n"
        << "    type: Metadata.Filter\n"
        << "    name: qsTr(" << Quoted(mlt::FilterTitle) << ")\n"
        << "    keywords: qsTr('music visualizer audio oscilloscope traces')\n"
        << "    mlt_service: " << Quoted(mlt::FilterId) << "\n"
        << "    objectName: " << Quoted(mlt::FilterId) << "\n"
        << "    qml: 'ui.qml'\n"
        << "    vui: 'vui.qml'\n"
        << "    allowMultiple: true\n"
        << "}\n";
}

// One combo box per property that takes a word, and the rect's place and size in the profile's
// pixels; a new filter gets the defaults. Shotcut's own controls (Shotcut.Controls): Qt's plain
// combo box draws its chosen word greyed, as if disabled, in Shotcut's theme.
void WriteShotcutUi(std::ostream& out) {
    // The panel is put out in pieces, with ForEachChoice run three times: for the defaults, for
    // setControls and for the combo boxes. When the panel opens, the defaults are set first and
    // only on a new filter, then setControls reads the properties back into the controls. A filter
    // from a saved project thus keeps its values.
    out << "import QtQuick 2.12\n"
        << "import QtQuick.Controls 2.12\n"
        << "import QtQuick.Layouts 1.12\n"
        << "import Shotcut.Controls 1.0 as Shotcut\n\n"
        << "Item {\n"
        << "    width: 350\n"
        << "    height: 220\n"
        << "    Component.onCompleted: {\n"
        << "        if (filter.isNew) {\n";
    ForEachChoice([&out](std::string_view name, std::string_view fallback,
                         const std::vector<std::string_view>&, const std::string&) {
        out << "            filter.set('" << name << "', '" << fallback << "')\n";
    });
    out << "            filter.set('" << mlt::RectName << "', '" << mlt::RectDefault << "')\n"
        << "        }\n"
        << "        setControls()\n"
        << "    }\n\n"
        << "    function setControls() {\n";
    ForEachChoice([&out](std::string_view name, std::string_view,
                         const std::vector<std::string_view>&, const std::string&) {
        // For the background this writes backgroundCombo.currentIndex =
        // backgroundCombo.model.indexOf(filter.get('background')). The id must match the one given
        // to the box further down, and so a property's name must also be a valid start of a QML
        // id. A stored word that is not in the model gives -1, which leaves no entry chosen.
        out << "        " << name << "Combo.currentIndex = " << name
            << "Combo.model.indexOf(filter.get('" << name << "'))\n";
    });
    // The fields and the monitor's rectangle share the filter's rect property and learn of each
    // other's edits through the filter's change signal. After an edit in a field, setRect has
    // stored what the fields already show, so the comparison finds no difference and nothing is
    // reloaded. After a drag that moves X from 0 to 40, rect.x differs from rectX.value and
    // setControls brings the fields up to date.
    out << "        var rect = filter.getRect('" << mlt::RectName << "')\n"
        << "        rectX.value = rect.x\n"
        << "        rectY.value = rect.y\n"
        << "        rectW.value = rect.width\n"
        << "        rectH.value = rect.height\n"
        << "    }\n\n"
        << "    function setRect() {\n"
        << "        filter.set('" << mlt::RectName
        << "', Qt.rect(rectX.value, rectY.value, rectW.value, rectH.value))\n"
        << "    }\n\n"
        << "    Connections {\n"
        << "        target: filter\n"
        << "        function onChanged() {\n"
        << "            var rect = filter.getRect('" << mlt::RectName << "')\n"
        << "            if (rect.x !== rectX.value || rect.y !== rectY.value ||\n"
        << "                rect.width !== rectW.value || rect.height !== rectH.value)\n"
        << "                setControls()\n"
        << "        }\n"
        << "    }\n\n"
        << "    GridLayout {\n"
        << "        anchors.fill: parent\n"
        << "        anchors.margins: 8\n"
        << "        columns: 2\n";
    ForEachChoice([&out](std::string_view name, std::string_view,
                         const std::vector<std::string_view>& words, const std::string& described) {
        // Builds the inside of a JavaScript array, for the background 'black', 'transparent'. The
        // words are not escaped, so none may hold an apostrophe or a backslash.
        std::string model;
        for (const std::string_view word : words) {
            if (!model.empty()) {
                model += ", ";
            }
            model += '\'';
            model += word;
            model += '\'';
        }
        // A label and its box are two items, which fill one row of the two-column grid. The box
        // shows the words themselves, so model[index] can be stored in the filter without
        // translation.
        out << "\n        Label {\n"
            << "            text: qsTr(" << Quoted(Title(name)) << ")\n"
            << "            Layout.alignment: Qt.AlignRight\n"
            << "        }\n"
            << "        Shotcut.ComboBox {\n"
            << "            id: " << name << "Combo\n"
            << "            model: [" << model << "]\n"
            << "            ToolTip.text: qsTr(" << Quoted(described) << ")\n"
            << "            ToolTip.visible: hovered\n"
            << "            onActivated: filter.set('" << name << "', model[index])\n"
            << "        }\n";
    });
    // Two rows of two fields: X and Y, then W and H, each a whole number of pixels.
    const auto fields = [&out](std::string_view label, std::string_view first,
                               std::string_view second) {
        out << "\n        Label {\n"
            << "            text: qsTr(" << Quoted(label) << ")\n"
            << "            Layout.alignment: Qt.AlignRight\n"
            << "        }\n"
            << "        RowLayout {\n";
        // These ids are the ones setControls, setRect and the change handler above refer to; a new
        // name has to be changed there too.
        for (const std::string_view id : {first, second}) {
            // The lower bound is negative so that the picture can start left of or above the
            // frame. A change to one field calls setRect, which stores all four values together.
            out << "            Shotcut.DoubleSpinBox {\n"
                << "                id: " << id << "\n"
                << "                Layout.minimumWidth: 90\n"
                << "                decimals: 0\n"
                << "                stepSize: 1\n"
                << "                from: -100000\n"
                << "                to: 100000\n"
                << "                ToolTip.text: qsTr(" << Quoted(mlt::RectHelp) << ")\n"
                << "                ToolTip.visible: hovered\n"
                << "                onValueModified: setRect()\n"
                << "            }\n";
        }
        out << "        }\n";
    };
    fields("Position", "rectX", "rectY");
    fields("Size", "rectW", "rectH");
    // The empty item takes the height left over, which keeps the rows together at the top of the
    // panel.
    out << "\n        Item {\n"
        << "            Layout.fillHeight: true\n"
        << "        }\n"
        << "    }\n"
        << "}\n";
}

// The rect on Shotcut's monitor, to drag and resize with the mouse while the filter is chosen.
void WriteShotcutVui(std::ostream& out) {
    // The scales turn profile pixels into monitor pixels: a 1920 wide profile shown 960 wide gives
    // 0.5, so a corner dragged to 100 is stored as 200. A change of scale places the handles anew,
    // since the stored rect has not moved but its place on the monitor has. The item is drawn
    // enlarged by zoom, so handle sizes are divided by it: at zoom 2 the handle is 4, drawn as 8.
    // Zoom falls back to 1 when it is not positive, as it is a divisor.
    out << "import QtQuick 2.12\n"
        << "import Shotcut.Controls 1.0 as Shotcut\n\n"
        << "Shotcut.VuiBase {\n"
        << "    property real zoom: video.zoom > 0 ? video.zoom : 1\n\n"
        << "    Component.onCompleted: {\n"
        << "        application.showStatusMessage(qsTr('Drag a corner to size, Shift and drag to "
           "move'))\n"
        << "        rectangle.setHandles(filter.getRect('" << mlt::RectName << "'))\n"
        << "    }\n\n"
        << "    Flickable {\n"
        << "        anchors.fill: parent\n"
        << "        interactive: false\n"
        << "        clip: true\n"
        << "        contentWidth: video.rect.width * zoom\n"
        << "        contentHeight: video.rect.height * zoom\n"
        << "        contentX: video.offset.x\n"
        << "        contentY: video.offset.y\n\n"
        << "        Item {\n"
        << "            x: video.rect.x\n"
        << "            y: video.rect.y\n"
        << "            width: video.rect.width\n"
        << "            height: video.rect.height\n"
        << "            scale: zoom\n\n"
        << "            Shotcut.RectangleControl {\n"
        << "                id: rectangle\n"
        << "                widthScale: video.rect.width / profile.width\n"
        << "                heightScale: video.rect.height / profile.height\n"
        << "                handleSize: Math.max(Math.round(8 / zoom), 4)\n"
        << "                borderSize: Math.max(Math.round(1.33 / zoom), 1)\n"
        << "                onWidthScaleChanged: setHandles(filter.getRect('" << mlt::RectName
        << "'))\n"
        << "                onHeightScaleChanged: setHandles(filter.getRect('" << mlt::RectName
        << "'))\n"
        << "                onRectChanged: filter.set('" << mlt::RectName
        << "', Qt.rect(Math.round(rect.x / widthScale), Math.round(rect.y / heightScale),\n"
        << "                    Math.round(rect.width / widthScale), "
           "Math.round(rect.height / heightScale)))\n"
        << "            }\n"
        << "        }\n"
        << "    }\n\n"
        << "    Connections {\n"
        << "        target: filter\n"
        << "        function onChanged() {\n"
        << "            rectangle.setHandles(filter.getRect('" << mlt::RectName << "'))\n"
        << "        }\n"
        << "    }\n"
        << "}\n";
}

// Makes the file's folder, lets the given writer fill the file and tells whether it all reached
// the disk stream. An existing file is replaced; after a failure a partly written one may remain.
bool Write(const fs::path& file, const std::function<void(std::ostream&)>& write) {
    // The error is taken only to keep create_directories from throwing. If the folder could not be
    // made, the file does not open, the writer's output goes nowhere and the check below reports
    // it.
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file);
    write(out);
    // Closing flushes what is still buffered, so a full disk may show only here; the stream must
    // be tested after it, not before.
    out.close();
    if (!out) {
        std::cerr << "lumora_mlt_metadata: cannot write " << file.string() << "\n";
        return false;
    }
    return true;
}

} // namespace

// Returns 0 when the five files are written, 1 when one fails and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lumora_mlt_metadata FOLDER VERSION\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string_view version = argv[2];
    // The && stops at the first file that fails, leaving those before it in place. Only the YAML
    // carries the version, hence its lambda. Its path under data must agree with the one Metadata
    // in lumora_mlt.cpp builds under MLT_DATA: lumora/filter_lumora.yml.
    const bool written = Write(folder / "data/lumora/filter_lumora.yml",
                               [version](std::ostream& out) { WriteYaml(out, version); }) &&
                         Write(folder / "kdenlive/lumora.xml", WriteKdenlive) &&
                         Write(folder / "shotcut/lumora/meta.qml", WriteShotcutMeta) &&
                         Write(folder / "shotcut/lumora/ui.qml", WriteShotcutUi) &&
                         Write(folder / "shotcut/lumora/vui.qml", WriteShotcutVui);
    return written ? 0 : 1;
}
