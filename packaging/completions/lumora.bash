# bash completion for lumora
_lumora() {
    local cur prev words cword
    _init_completion || return

    local command="" word
    for word in "${words[@]:1:cword-1}"; do
        case "$word" in
        info | render | play | stream | devices)
            command=$word
            break
            ;;
        esac
    done

    case "$prev" in
    --plugin)
        _filedir so
        return
        ;;
    -o | --output | --sheet | --inputs-from | --key-file)
        _filedir
        return
        ;;
    --progress)
        COMPREPLY=($(compgen -W 'human json' -- "$cur"))
        return
        ;;
    -f | --format)
        COMPREPLY=($(compgen -W 'mp4 mkv webm mov gif png null' -- "$cur"))
        return
        ;;
    --trail)
        COMPREPLY=($(compgen -W 'clear keep fade' -- "$cur"))
        return
        ;;
    --size)
        [[ $command == render || $command == stream ]] &&
            COMPREPLY=($(compgen -W '720p 1080p 1440p 4k square vertical' -- "$cur"))
        return
        ;;
    --text-corner)
        COMPREPLY=($(compgen -W 'top-left top-right bottom-left bottom-right' -- "$cur"))
        return
        ;;
    --title | --artist)
        COMPREPLY=($(compgen -W 'auto' -- "$cur"))
        return
        ;;
    --background)
        COMPREPLY=($(compgen -W 'black cover transparent' -- "$cur"))
        _filedir
        return
        ;;
    --samples)
        COMPREPLY=($(compgen -W 'offset signed' -- "$cur"))
        return
        ;;
    --preset)
        COMPREPLY=($(compgen -W 'ultrafast superfast veryfast faster fast medium slow slower
            veryslow placebo' -- "$cur"))
        return
        ;;
    --capture)
        COMPREPLY=($(compgen -W 'mic' -- "$cur"))
        return
        ;;
    --font | --text-size | --fps | --start | --duration | --scale | --toggle-every | --toggle-at | --crf | \
        -j | --jobs | --av-offset | --shard | --bitrate | --keyframe-interval | --sample-rate | \
        --reconnect-for)
        return
        ;;
    esac

    local options
    case "$command" in
    "")
        COMPREPLY=($(compgen -W 'info render play stream devices --help --version' -- "$cur"))
        return
        ;;
    info) options='--plugin --help' ;;
    render)
        options='-o --output -f --format --plugin --size --fps --start --duration --scale
            --toggle-every --toggle-at --trail --samples --sheet --crf --preset -y --force
            -j --jobs --title --artist --font --text-size --text-corner --background --inputs-from --shard --progress --help'
        ;;
    play)
        options='--capture --plugin --size --fullscreen --fps --start --duration --loop
            --av-offset --trail --samples --help'
        ;;
    stream)
        options='-o --output --inputs-from --capture --loop --shuffle --plugin --size --fps --scale
            --duration --trail --samples --title --artist --font --text-size --text-corner
            --background --bitrate --keyframe-interval --preset --sample-rate --reconnect-for
            --key-file --progress -y --force --help'
        ;;
    devices) options='--help' ;;
    esac
    if [[ $cur == -* || $command == info || $command == devices ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _lumora lumora
