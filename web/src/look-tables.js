// look-tables.js: the page's copy of the host's tables for the look of a saved video: the words
// of each choice and the one drawn where nobody chose, the named sizes, the picture's limits and
// the default size and rate. lumora_facts_tests (host/tests/facts_test.cpp) fails when a line
// here disagrees with host/src/frame/value_names.h, frame_buffer.h, frame_rate.h,
// cli/named_sizes.h, cli/option_values.h or cli/look_options.h. One fact a line.
export const TrailWords = ['clear', 'keep', 'fade'];
export const TrailFallback = 'clear';
export const SamplesWords = ['offset', 'signed'];
export const SamplesFallback = 'offset';
export const ProgrammeWords = ['cycling', 'palette'];
export const ProgrammeFallback = 'cycling';
export const BackgroundWords = ['black', 'cover', 'transparent'];
export const BackgroundFallback = 'black';
export const AutoText = 'auto';
export const NamedSizes = [
    ['720p', 1280, 720],
    ['1080p', 1920, 1080],
    ['1440p', 2560, 1440],
    ['4k', 3840, 2160],
    ['square', 1080, 1080],
    ['vertical', 1080, 1920],
];
export const MinPictureWidth = 1;
export const MinPictureHeight = 3;
export const MaxPictureSide = 8192;
export const DefaultPictureWidth = 640;
export const DefaultPictureHeight = 480;
export const DefaultFrameRate = [60, 1];
export const MinFrameRate = 1;
export const MaxFrameRate = 1000;
