# fish completion for lumora
set -l commands info render play devices
complete -c lumora -f
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -l help -d 'Show the help'
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and the module it loads'
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -a info -d "Print the plug-in's descriptor"
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -a render -d 'Render sound into video'
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -a play -d 'Play sound in a window, drawn live'
complete -c lumora -n "not __fish_seen_subcommand_from $commands" -a devices -d 'List capture devices'

complete -c lumora -n "__fish_seen_subcommand_from info render play" -l plugin -r -F -d 'Plug-in module to load'

complete -c lumora -n "__fish_seen_subcommand_from render" -F -d 'Sound file'
complete -c lumora -n "__fish_seen_subcommand_from render" -s o -l output -r -F -d "Output; {name} and {index} name each input's"
complete -c lumora -n "__fish_seen_subcommand_from render" -s f -l format -x -a 'mp4 mkv webm mov gif png null' -d 'Kind of output'
complete -c lumora -n "__fish_seen_subcommand_from render" -l size -x -a '720p 1080p 1440p 4k square vertical' -d 'Picture the plug-in draws, WIDTHxHEIGHT, or the video by name'
complete -c lumora -n "__fish_seen_subcommand_from render" -l fps -x -d 'Frames a second'
complete -c lumora -n "__fish_seen_subcommand_from render" -l start -x -d 'Where in the audio to begin'
complete -c lumora -n "__fish_seen_subcommand_from render" -l duration -x -d 'How much to render'
complete -c lumora -n "__fish_seen_subcommand_from render" -l scale -x -d 'Enlarge the picture N times'
complete -c lumora -n "__fish_seen_subcommand_from render" -l toggle-every -x -d 'Switch programme every SECONDS'
complete -c lumora -n "__fish_seen_subcommand_from render" -l toggle-at -x -d 'Switch programme at these times'
complete -c lumora -n "__fish_seen_subcommand_from render" -l trail -x -a 'clear keep fade' -d 'Before each frame'
complete -c lumora -n "__fish_seen_subcommand_from render" -l samples -x -a 'offset signed' -d 'Sample bytes'
complete -c lumora -n "__fish_seen_subcommand_from render" -l sheet -r -F -d 'Also write a contact sheet'
complete -c lumora -n "__fish_seen_subcommand_from render" -l crf -x -d 'Encoder quality'
complete -c lumora -n "__fish_seen_subcommand_from render" -l preset -x -a 'ultrafast superfast veryfast faster fast medium slow slower veryslow placebo' -d 'H.264 encoder preset'
complete -c lumora -n "__fish_seen_subcommand_from render" -s y -l force -d 'Overwrite existing output'
complete -c lumora -n "__fish_seen_subcommand_from render" -s j -l jobs -x -d 'Render N inputs at once'
complete -c lumora -n "__fish_seen_subcommand_from render" -l title -x -a 'auto' -d 'Text in a corner; auto: the tag'
complete -c lumora -n "__fish_seen_subcommand_from render" -l artist -x -a 'auto' -d 'Smaller text under the title; auto: the tag'
complete -c lumora -n "__fish_seen_subcommand_from render" -l font -x -d 'Font family for the text'
complete -c lumora -n "__fish_seen_subcommand_from render" -l text-size -x -d "The title's letters, a part of the height"
complete -c lumora -n "__fish_seen_subcommand_from render" -l text-corner -x -a 'top-left top-right bottom-left bottom-right' -d 'Where the text goes'
complete -c lumora -n "__fish_seen_subcommand_from render" -l background -r -F -a 'cover transparent' -d 'Under the marks: #RRGGBB, a picture, cover or transparent'

complete -c lumora -n "__fish_seen_subcommand_from play" -F -d 'Song'
complete -c lumora -n "__fish_seen_subcommand_from play" -l capture -f -a 'mic' -d 'Draw what a capture device hears'
complete -c lumora -n "__fish_seen_subcommand_from play" -l size -x -d 'Fix the picture, WIDTHxHEIGHT'
complete -c lumora -n "__fish_seen_subcommand_from play" -l fullscreen -d 'Start in borderless fullscreen'
complete -c lumora -n "__fish_seen_subcommand_from play" -l fps -x -d 'Cap the frames a second'
complete -c lumora -n "__fish_seen_subcommand_from play" -l start -x -d 'Where in the song to begin'
complete -c lumora -n "__fish_seen_subcommand_from play" -l duration -x -d 'How much to play'
complete -c lumora -n "__fish_seen_subcommand_from play" -l loop -d 'Start again after the end'
complete -c lumora -n "__fish_seen_subcommand_from play" -l av-offset -x -d 'Shift the picture against the sound, ms'
complete -c lumora -n "__fish_seen_subcommand_from play" -l trail -x -a 'clear keep fade' -d 'Before each frame'
complete -c lumora -n "__fish_seen_subcommand_from play" -l samples -x -a 'offset signed' -d 'Sample bytes'
