# bash completion for quarnel-cli: its options, the modes and the values they
# take, and file names after -A, -B and -o. Needs nothing of the
# bash-completion package's helpers.

_quarnel_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # track: its options until the first snapshot, then a file and its
    # condition by turns.
    if [[ ${COMP_WORDS[1]-} == track ]] && ((COMP_CWORD > 1)); then
        if [[ $prev == --type ]]; then
            mapfile -t COMPREPLY < <(compgen -W 'u8 s8 u16 s16 u32 s32 u64 s64 f32 f64' -- "$cur")
        elif [[ $prev == -o || $cur != -* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '--type --big-endian --aligned --csv -o --utf8 --progress --no-progress --help' -- "$cur")
        fi
        return
    fi
    # --option=value: offer the option's values after the equals sign.
    case $cur in
        --mode=* | --target=* | --sign=* | --type=*)
            local option=${cur%%=*} value=${cur#*=} words
            case $option in
                --mode) words='value pair match change diff' ;;
                --target) words='A B' ;;
                --sign) words='+ -' ;;
                --type) words='u8 s8 u16 s16 u32 s32 u64 s64 f32 f64' ;;
            esac
            mapfile -t COMPREPLY < <(compgen -P "$option=" -W "$words" -- "$value")
            return
            ;;
    esac
    case $prev in
        --mode)
            mapfile -t COMPREPLY < <(compgen -W 'value pair match change diff' -- "$cur")
            return
            ;;
        --target)
            mapfile -t COMPREPLY < <(compgen -W 'A B' -- "$cur")
            return
            ;;
        --sign)
            mapfile -t COMPREPLY < <(compgen -W '+ -' -- "$cur")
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
    mapfile -t COMPREPLY < <(compgen -W 'track --mode -A -B --value-a --value-b --target --sign -o --utf8 --progress --no-progress --help -h --version --type --big-endian --aligned --csv' -- "$cur")
}

complete -F _quarnel_cli quarnel-cli
