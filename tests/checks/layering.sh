#!/usr/bin/env bash
# Holds the direction of the dependencies between the source folders: every folder includes only
# folders below it. Prints each offending include and fails when there is one.
#   layering.sh SOURCE_ROOT
set -u
root="${1:?source root}"
cd "$root" || exit 2

systems='invoices|invoice_items|payables|payment_instructions|fiscal_documents|fiscal_components|fiscal_dialogs|bank_slips|trip_monitoring|integrations'
status=0

# check FOLDER PATTERN WHY: no file under FOLDER may include a path matching PATTERN.
check() {
    local folder="$1" pattern="$2" why="$3"
    [ -d "$folder" ] || return 0
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "$folder")
    if [ -n "$hits" ]; then
        printf '%s\n%s\n\n' "$why:" "$hits"
        status=1
    fi
}

check src/engine   "(platform|frame|plugin|$systems)/" "the engine includes a layer above it"
check src/engine   "Qt(Widgets|Gui|PrintSupport)/|Q(Widget|Dialog|Application|GuiApplication|MainWindow|Painter|Label|LineEdit|PushButton)>" "the engine includes Qt's screen modules"
check src/platform "(frame|plugin|$systems)/" "the platform includes frame or system code"
check src/frame    "(plugin|$systems)/" "the frame includes a system folder"
for s in ${systems//|/ }; do
    check "src/$s" "plugin/" "a system folder includes the composition root"
done
check src          "tools/" "the library includes a simulator of the tools"
check erpdb        "(frame|plugin|platform/ui|$systems)/" "erpdb includes screens"
check erpdb        "Qt(Widgets|Gui)/" "erpdb includes Qt's screen modules"

# The targets hold the same rule: the frame links no system library.
hits=$(grep -nE "kalvo_($systems)\b" src/frame/CMakeLists.txt 2>/dev/null)
if [ -n "$hits" ]; then
    printf '%s\n%s\n\n' "the frame links a system library:" "$hits"
    status=1
fi
[ $status -eq 0 ] && echo "layering: every include points downwards"
exit $status
