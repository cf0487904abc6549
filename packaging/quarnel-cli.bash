# bash completion for quarnel-cli: its options, the modes and the values they
# take, and file names after -A, -B and -o and for patch's, probe's and
# checksum's files.
# Needs nothing of the bash-completion package's helpers.

# The values an option takes, blank-separated; nothing for any other word.
_quarnel_cli_values()
{
    case $1 in
        --mode) echo 'value pair match change diff' ;;
        --target) echo 'A B' ;;
        --sign) echo '+ -' ;;
        --type)
            # patch writes texts but no value of every type.
            if [[ ${COMP_WORDS[1]-} == patch ]]; then
                echo 'u8 s8 u16 s16 u24 s24 u32 s32 u64 s64 f32 f64 text'
            else
                echo 'u8 s8 u16 s16 u24 s24 u32 s32 u64 s64 f32 f64 any text'
            fi
            ;;
        --byte-order) echo 'le be both' ;;
        --encoding) echo 'cp932 utf-8 utf-16le utf-16be' ;;
        --algorithms)
            echo 'crc32 crc32c crc16-ccitt-false crc16-xmodem crc16-kermit crc16-arc crc16-modbus adler32'
            echo 'fletcher16 fletcher32 xor8 xor16le xor16be xor32le xor32be'
            local sum
            for sum in sum8 sum16 sum32 sum16-w16le sum16-w16be sum32-w16le sum32-w16be sum32-w32le sum32-w32be; do
                echo "$sum neg$sum not$sum"
            done
            ;;
    esac
}

_quarnel_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # --option=value. While "=" is in COMP_WORDBREAKS, as it is by default,
    # bash splits "--mode=di" into "--mode", "=" and "di" (and "--mode=" into
    # "--mode" and "="), and readline replaces only what follows the "=": the
    # values alone are offered. Without it the word is whole, and so are the
    # words offered.
    local option= value=
    if [[ $cur == = && $prev == --* ]]; then
        option=$prev
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]} value=$cur
    fi
    if [[ -n $option ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quarnel_cli_values "$option")" -- "$value")
        return
    fi
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        mapfile -t COMPREPLY < <(compgen -P "$option=" -W "$(_quarnel_cli_values "$option")" -- "${cur#*=}")
        return
    fi
    # track: its options until the first snapshot, then a file and its
    # condition by turns.
    if [[ ${COMP_WORDS[1]-} == track ]] && ((COMP_CWORD > 1)); then
        if [[ $prev == --type || $prev == --byte-order || $prev == --encoding ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_quarnel_cli_values "$prev")" -- "$cur")
        elif [[ $prev == -o || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '--type --byte-order --big-endian --encoding --aligned --csv --stats --workspace -o --utf8 --progress --no-progress --help' -- "$cur")
        fi
        return
    fi
    # checksum: find, verify or fix, then their options, the algorithms'
    # names after --algorithms and file names; specs are the user's.
    if [[ ${COMP_WORDS[1]-} == checksum ]] && ((COMP_CWORD > 1)); then
        if ((COMP_CWORD == 2)); then
            mapfile -t COMPREPLY < <(compgen -W 'find verify fix' -- "$cur")
        elif [[ $prev == --algorithms ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_quarnel_cli_values --algorithms)" -- "$cur")
        elif [[ $prev == -o || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            case ${COMP_WORDS[2]} in
                find) mapfile -t COMPREPLY < <(compgen -W '--algorithms --csv --progress --no-progress --help' -- "$cur") ;;
                fix) mapfile -t COMPREPLY < <(compgen -W '-o --in-place --progress --no-progress --help' -- "$cur") ;;
                *) mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur") ;;
            esac
        fi
        return
    fi
    # patch and probe: their options, the values of --type and --encoding,
    # and file names for FILE, -o and --candidates; offsets are the user's.
    if [[ ${COMP_WORDS[1]-} == patch || ${COMP_WORDS[1]-} == probe ]] && ((COMP_CWORD > 1)); then
        if [[ $prev == --type || $prev == --encoding ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_quarnel_cli_values "$prev")" -- "$cur")
        elif [[ $prev == --values || $prev == --checksum ]]; then
            return
        elif [[ $prev == -o || $prev == --candidates || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ ${COMP_WORDS[1]} == patch ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--type --big-endian --encoding -o --in-place --checksum --progress --no-progress --help' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '--type --big-endian --values --candidates -o --progress --no-progress --help' -- "$cur")
        fi
        return
    fi
    # watch: its options, and file names for FILE, --into and --workspace.
    if [[ ${COMP_WORDS[1]-} == watch ]] && ((COMP_CWORD > 1)); then
        if [[ $prev == --settle ]]; then
            return
        elif [[ $prev == --into ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        elif [[ $prev == --workspace || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '--settle --into --workspace --help' -- "$cur")
        fi
        return
    fi
    # ranges: its options anywhere, and file names.
    if [[ ${COMP_WORDS[1]-} == ranges ]] && ((COMP_CWORD > 1)); then
        if [[ $prev == --merge-gap ]]; then
            return
        elif [[ $prev == -o || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '--merge-gap --csv --json -o --utf8 --progress --no-progress --help' -- "$cur")
        fi
        return
    fi
    case $prev in
        --mode | --target | --sign)
            mapfile -t COMPREPLY < <(compgen -W "$(_quarnel_cli_values "$prev")" -- "$cur")
            return
            ;;
        --value-a | --value-b)
            # A byte: nothing to offer.
            return
            ;;
        -A | -B | -o)
            # Let readline quote the names and add a slash to folders.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W 'track ranges --mode -A -B --value-a --value-b --target --sign -o --utf8 --progress --no-progress --help -h --version --type --byte-order --big-endian --aligned --csv --stats --merge-gap --json patch probe --encoding --in-place --values --candidates watch --settle --into --workspace checksum --checksum --algorithms' -- "$cur")
}

complete -F _quarnel_cli quarnel-cli
