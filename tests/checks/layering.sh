#!/usr/bin/env bash
# Holds the direction of the dependencies between the source folders: every folder includes only
# folders below it, and a system folder includes another system folder only as the table below
# says. Prints each offending include with its file and line, and fails when there is one.
#   layering.sh SOURCE_ROOT
set -u
root="${1:?source root}"
cd "$root" || exit 2

# ---------------------------------------------------------------------------------------------
# The system folders, and how each may include the others (docs/architecture.md shows this table).
#
#   folder | owns the screens of (includes them whole) | reaches only through these published headers
#
# A folder that owns another's screens creates, shows and releases them and may include any of
# that folder's headers; the owned folder never includes its owner back. Any other folder reaches
# another only through that folder's api/ headers (interfaces and records, no screen) or the
# screen registry by name. The e-document manager's service layer (fiscal_documents/service: the
# Manager client, reply readers, TX2 emitter; no screen) is published like an api/.
# The component back-end builds its screen on the manager screen's base, so it includes the
# manager's folder whole; the manager reaches the component screen only through the registry.
folder_table='
invoices             | invoice_items        | fiscal_documents/api fiscal_documents/service
invoice_items        |                      |
payables             | payment_instructions |
payment_instructions |                      |
fiscal_documents     |                      | fiscal_dialogs/api bank_slips/api trip_monitoring/api integrations/api
fiscal_components    | fiscal_documents     | fiscal_dialogs/api bank_slips/api trip_monitoring/api integrations/api
fiscal_dialogs       |                      | fiscal_documents/api fiscal_documents/service integrations/api
bank_slips           |                      | fiscal_documents/api
trip_monitoring      |                      | fiscal_documents/api
integrations         |                      | fiscal_documents/api
'
# The folders below the system folders and the composition root above them.
layer_folders='engine platform frame plugin'
# ---------------------------------------------------------------------------------------------

declare -A owns reaches
systems_list=()
while IFS='|' read -r f o r; do
    f=$(echo $f)
    [ -n "$f" ] || continue
    systems_list+=("$f")
    owns[$f]=$(echo $o)
    reaches[$f]=$(echo $r)
done <<< "$folder_table"
systems=$(IFS='|'; echo "${systems_list[*]}")
status=0

# fail WHY HITS: each hit printed as "file:line: include".
fail() {
    printf '%s\n%s\n\n' "$1:" "$(sed -E 's/^([^:]+:[0-9]+):([^ ])/\1: \2/' <<< "$2")"
    status=1
}

# includes FOLDER: every include line under FOLDER as "file:line:included/path".
includes() {
    [ -d "$1" ] || return 0
    grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' "$1" |
        sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1:\2/'
}

# check FOLDER PATTERN WHY: no file under FOLDER may include a path matching PATTERN.
check() {
    local folder="$1" pattern="$2" why="$3"
    [ -d "$folder" ] || return 0
    local hits
    hits=$(includes "$folder" | grep -E "^[^:]+:[0-9]+:($pattern)")
    [ -n "$hits" ] && fail "$why" "$hits"
}

check src/engine   "(platform|frame|plugin|$systems)/" "the engine includes a layer above it"
check src/engine   "Qt(Widgets|Gui|PrintSupport)/|Q(Widget|Dialog|Application|GuiApplication|MainWindow|Painter|Label|LineEdit|PushButton)$" "the engine includes Qt's screen modules"
check src/platform "(frame|plugin|$systems)/" "the platform includes frame or system code"
check src/frame    "(plugin|$systems)/" "the frame includes a system folder"
for s in "${systems_list[@]}"; do
    check "src/$s" "plugin/" "a system folder includes the composition root"
done
check src          "tools/" "the library includes a simulator of the tools"
check src          '\.\./' "an include climbs out of its folder (name the folder from src/)"
check erpdb        "(frame|plugin|platform/ui|$systems)/" "erpdb includes screens"
check erpdb        "Qt(Widgets|Gui)/" "erpdb includes Qt's screen modules"

# Every folder under src/ is a layer or a system folder of the table.
for d in src/*/; do
    d=${d%/}; d=${d#src/}
    case " $layer_folders ${systems_list[*]} " in
        *" $d "*) ;;
        *) fail "a source folder that the folder table does not know (add it to tests/checks/layering.sh)" "src/$d" ;;
    esac
done

# Between system folders: whole where the folder owns the other's screens, else only the
# published headers the table names.
for s in "${systems_list[@]}"; do
    [ -d "src/$s" ] || continue
    while IFS=: read -r file line path; do
        [ -n "$file" ] || continue
        t=${path%%/*}
        [ "$t" = "$s" ] && continue
        case " ${owns[$s]} " in *" $t "*) continue ;; esac
        ok=
        for p in ${reaches[$s]}; do
            case "$path" in "$p"/*) ok=1; break ;; esac
        done
        [ -n "$ok" ] && continue
        allowed="${owns[$s]:+whole: ${owns[$s]}; }${reaches[$s]:+only: ${reaches[$s]}}"
        fail "$s includes $t beyond the folder table (${allowed:-no other system folder}; else the screen registry by name)" \
             "$file:$line: $path"
    done < <(includes "src/$s" | grep -E "^[^:]+:[0-9]+:($systems)/")
done

# Published headers: an api/ holds interfaces and records, no screen; it includes of system
# folders only api/ headers (its own folder's, or of folders its folder reaches). The
# e-document service layer includes none of its own folder's screens.
screen_includes='Qt(Widgets|PrintSupport)/|Q(Widget|Dialog|MainWindow|Label|LineEdit|PushButton|ComboBox|TableView)$|platform/ui/|frame/C_'
for api in src/*/api; do
    [ -d "$api" ] || continue
    s=${api#src/}; s=${s%/api}
    hits=$(includes "$api" | grep -E "^[^:]+:[0-9]+:($screen_includes)")
    [ -n "$hits" ] && fail "an api/ header includes screen code" "$hits"
    while IFS=: read -r file line path; do
        [ -n "$file" ] || continue
        t=${path%%/*}
        case "$path" in
            "$t"/api/*)
                [ "$t" = "$s" ] && continue
                ok=
                for p in ${reaches[$s]:-}; do [ "$p" = "$t/api" ] && ok=1; done
                [ -n "$ok" ] && continue ;;
        esac
        fail "an api/ header includes a system header that is not a published api/ header of its reach" "$file:$line: $path"
    done < <(includes "$api" | grep -E "^[^:]+:[0-9]+:($systems)/")
done
if [ -d src/fiscal_documents/service ]; then
    hits=$(includes src/fiscal_documents/service | grep -E '^[^:]+:[0-9]+:fiscal_documents/' |
           grep -vE '^[^:]+:[0-9]+:fiscal_documents/(service|api)/')
    [ -n "$hits" ] && fail "the e-document service layer includes a screen of its folder" "$hits"
    hits=$(includes src/fiscal_documents/service | grep -E "^[^:]+:[0-9]+:(Qt(Widgets|PrintSupport)/|Q(Widget|Dialog|MainWindow|Label|LineEdit|PushButton)$)")
    [ -n "$hits" ] && fail "the e-document service layer includes Qt's widgets" "$hits"
fi

# The targets hold the same rules: the frame links no system library, and a system library links
# another one only where it owns that folder's screens or reaches its published libraries.
hits=$(grep -nHE "kalvo_($systems)\b" src/frame/CMakeLists.txt 2>/dev/null)
[ -n "$hits" ] && fail "the frame links a system library" "$hits"
for s in "${systems_list[@]}"; do
    cm="src/$s/CMakeLists.txt"
    [ -f "$cm" ] || continue
    while IFS=: read -r line lib; do
        [ -n "$line" ] || continue
        t=${lib#kalvo_}; tf=
        for x in "${systems_list[@]}"; do
            case "$t" in "$x"|"$x"_*) tf=$x ;; esac
        done
        [ "$tf" = "$s" ] && continue
        # Held by the dialogs' own rule below.
        [ "$s" = fiscal_dialogs ] && [ "$tf" = fiscal_documents ] && continue
        case " ${owns[$s]} " in *" $tf "*) continue ;; esac
        ok=
        for p in ${reaches[$s]}; do
            [ "kalvo_${p//\//_}" = "$lib" ] && ok=1
        done
        [ -n "$ok" ] && continue
        fail "$s links a system library beyond the folder table" "$cm:$line: $lib"
    done < <(grep -noE "kalvo_($systems)(_[a-z_]+)?\b" "$cm" | grep -vE ":kalvo_${s}(_[a-z_]+)?$")
done

# The fiscal document dialogs reach the open manager screen only through its published
# interfaces: of the e-document manager's libraries they link the service layer alone.
if [ -f src/fiscal_dialogs/CMakeLists.txt ]; then
    hits=$(grep -noE "kalvo_fiscal_documents(_[a-z_]+)?\b" src/fiscal_dialogs/CMakeLists.txt | grep -vE ":kalvo_fiscal_documents_service$" |
        sed -E 's/^([0-9]+):/src\/fiscal_dialogs\/CMakeLists.txt:\1:/')
    [ -n "$hits" ] && fail "the fiscal document dialogs link the e-document manager beyond its service layer" "$hits"
fi

[ $status -eq 0 ] && echo "layering: every include points downwards and follows the folder table"
exit $status
