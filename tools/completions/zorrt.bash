# bash completion for zorrt: commands, their options, and files.
_zorrt()
{
    local cur prev words cword
    _init_completion || return

    local commands="info read extract list test encode keygen"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --lang) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --lang) COMPREPLY=($(compgen -W "en ja" -- "$cur")); return ;;
        --type) COMPREPLY=($(compgen -W "m p auth" -- "$cur")); return ;;
        --charset) COMPREPLY=($(compgen -W "CP932 SHIFT_JIS CP437 CP850 CP1252 UTF-8" -- "$cur")); return ;;
        -C|--directory) _filedir -d; return ;;
        --mode|--strip-components|--exclude) return ;;
        -o|--output|--key-file|--password-file) _filedir; return ;;
    esac

    local options
    case $command in
        "") options="--help -h --version --lang" ;;
        info|keygen) options="--help -h --lang" ;;
        read) options="--output -o --key-file --mode --type --quiet -q --help -h --lang" ;;
        extract) options="--directory -C --exclude --strip-components --keep-old-files -k --to-stdout -O --password-file --verbose -v --quiet -q --charset --help -h --lang" ;;
        list) options="--verbose -v --exclude --json --charset --help -h --lang" ;;
        test) options="--exclude --password-file --verbose -v --quiet -q --charset --help -h --lang" ;;
        encode) options="--output -o --key-file --force -f --quiet -q --help -h --lang" ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    else
        _filedir
    fi
}
complete -F _zorrt zorrt
