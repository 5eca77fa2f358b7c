# Sourced by update-po.sh and check-po.sh: the catalogues, the sources each one is extracted
# from, and the calls whose arguments are texts for translation.
# Sources of a domain: po_sources <domain> prints one path a line, relative to the tree.
PO_DOMAINS="TallyxTst Lodestar"

po_sources()
{
    case "$1" in
    TallyxTst) git ls-files -- 'tallyxtst/*.cpp' 'tallyxtst/*.h' 'common/*.cpp' 'common/*.h' ':!common/SerialPort.*' \
                   'tallyx/DriverSettingsDialog.cpp' ;;
    Lodestar) git ls-files -- 'lodestar/*.cpp' 'lodestar/*.h' 'common/fmuAbout.cpp' 'common/SerialPort.cpp' 'common/SerialPort.h' ;;
    esac
}

# N_ marks a text translated later; the others are the calls that take a text for the screen.
PO_KEYWORDS=(
    -k -kGetResText -kGetRes
    -kAddDriverButton:3 -kAddLocalButton:3 -kAddReportButton:3 -kAddQueryButton:3 -kAddRunButton:3 -kAddLDButton:3
    -kAddListingButton:4 -kAddStopButton:3 -kAddGroup:3 -kAddGroupCheck:2 -kAddRow:2
    -ksetWindowTitle -ksetText -ksetToolTip -ksetTitle -ksetPlaceholderText -ksetStatusTip
    -kaddItem -kaddTab:2 -kinsertTab:3 -ksetTabText:2 -kaddAction -kaddMenu
    -kQLabel -kQPushButton -kQGroupBox -kQCheckBox -kQRadioButton -kQAction
    -kshowInfo:3 -kshowError:2 -kconfirm:3 -kask:2 -kask:3 -kshowMessage:2 -kshowMessage:3
)

# Report captions and marked texts whose leading blanks stay out of the message id.
PO_CAPTION_KEYWORDS=(-k -kN_ -kTranslateCaption -kaddTitle:2 -kaddCaption:2 -kAddLine:1 -kAddBool:1)
# RU_ marks a Russian text that stays Russian in every language (printed on the register,
# written to a file or a log): it is not translated.
PO_KEPT_KEYWORDS=(-kRU_)

# po_extract <domain> <output.pot> [keywords...]
po_extract()
{
    local domain=$1 out=$2
    shift 2
    po_sources "$domain" | xgettext --from-code=UTF-8 --language=C++ --no-wrap --sort-by-file \
        --package-name="$domain" "$@" -f - -o "$out"
    sed -i 's/charset=CHARSET/charset=UTF-8/' "$out"
}

# po_template <domain> <output.pot>: the extracted texts that hold a Cyrillic letter (message
# ids are the Russian texts; blanks, numbers and Latin names are not translated).
po_template()
{
    local texts captions uniq
    texts=$(mktemp)
    captions=$(mktemp)
    uniq=$(mktemp)
    po_extract "$1" "$texts" "${PO_KEYWORDS[@]}" 2>/dev/null
    # Report captions keep their leading blanks out of the message id (the report lines look
    # them up without).
    po_extract "$1" "$captions" "${PO_CAPTION_KEYWORDS[@]}" 2>/dev/null
    sed -i -E 's/^msgid " +([^ "])/msgid "\1/' "$captions"
    msguniq --no-wrap --use-first "$captions" -o "$uniq" 2> >(grep -v "should not contain" >&2)
    msgcat --no-wrap --use-first "$texts" "$uniq" -o "$captions" 2> >(grep -v "should not contain" >&2)
    mv "$captions" "$uniq"
    po_cyrillic "$uniq" "$2"
    rm -f "$texts" "$captions" "$uniq"
}

# po_cyrillic <input.pot> <output.pot>: the messages whose id holds a Cyrillic letter.
po_cyrillic()
{
    LC_ALL=C.UTF-8 msggrep --no-wrap --msgid -E -e '[АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя]' \
        "$1" -o "$2" 2> >(grep -v "should not contain" >&2)
}

# po_unseen <domain> <output.pot>: the Russian texts of the sources that no extraction keyword
# sees and no RU_ keeps: texts shown through a call the extraction does not know, so that the
# catalogue check would miss a missing translation.
po_unseen()
{
    local all seen seenOrAll
    all=$(mktemp)
    seen=$(mktemp)
    seenOrAll=$(mktemp)
    po_extract "$1" "$all" -a 2>/dev/null
    # Empty strings (and byte strings that are no UTF-8) join the header: it goes first again,
    # without their places; every other empty id is dropped.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Content-Type/ { gsub(/#: [^\n]*\n/, ""); header = $0; next }
         !/msgid ""\nmsgstr ""$/ { body = body $0 ORS }
         END { printf "%s%s%s", header, ORS, body }' "$all" >"$seen"
    po_cyrillic "$seen" "$seenOrAll"
    po_extract "$1" "$seen" "${PO_KEYWORDS[@]}" "${PO_CAPTION_KEYWORDS[@]}" "${PO_KEPT_KEYWORDS[@]}" 2>/dev/null
    # Messages in only one of the two, then those of them that come from the whole list.
    msgcomm --no-wrap --less-than=2 "$seenOrAll" "$seen" -o "$all" 2> >(grep -v "should not contain" >&2)
    : >"$2" # msgcomm writes nothing when nothing is left
    msgcomm --no-wrap --more-than=1 "$all" "$seenOrAll" -o "$2" 2> >(grep -v "should not contain" >&2)
    rm -f "$all" "$seen" "$seenOrAll"
}
