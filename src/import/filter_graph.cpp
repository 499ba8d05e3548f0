/*
 * Runs a text description of audio filters over clips held in memory. run_filter_graph cuts the
 * text at ";" into chains, parse_chain reads each into labels and filter calls, and one GraphRun
 * runs them in written order, so a label has to be made before the chain that uses it. Inside a
 * chain the streams form a stack: most filters change the top one, asplit replaces the list with
 * copies and amix folds it into one. Filters that can lengthen or multiply streams ask make_room
 * before they allocate. The first error ends the run.
 */
#include "import/filter_graph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "game/saturating.h"
#include "import/biquad.h"
#include "import/resample.h"
#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "platform/step_math.h"
#include "ron/reader.h"

namespace kr::import {

namespace {

constexpr std::string_view kPrefix = "filter graph: ";
// The rate "amix" gives when it has no streams at all.
constexpr std::uint32_t kEmptyMixRate = 44100;
// "afade" lengths below this are raised to it, so the ramp never divides by 0.
constexpr double kShortestFade = 1e-6;
// Beyond this share of the rate the filters' designs would pass Nyquist.
constexpr double kHighestShareOfRate = 0.49;

Err<std::string> graph_error(std::string text) {
    return err(std::string(kPrefix) + text);
}
Err<std::string> bad_number(std::string_view text) {
    return graph_error("bad number " + std::string(text));
}

// The pieces between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        // When no separator is left, `at` is npos and substr takes the whole rest. There is thus
        // one piece more than there are separators: "a::b" gives "a", an empty piece and "b".
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 1);
    }
}

// One filter as written: its name and arguments, still texts.
struct FilterCall {
    // All these views point into the graph's text, which must stay alive while the calls are used.
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> named;
    std::vector<std::string_view> positional;

    // A later argument of the same key replaces an earlier one.
    std::optional<std::string_view> key(std::string_view wanted) const {
        // The search runs from the back, so "volume=volume=1:volume=2" yields 2.
        for (auto it = named.rbegin(); it != named.rend(); ++it) {
            if (it->first == wanted) {
                return it->second;
            }
        }
        return std::nullopt;
    }
    // Counted from 1, as the filters' documentation counts them.
    std::optional<std::string_view> position(std::size_t number) const {
        // Position 0 has to be refused here, as number - 1 would wrap round to a huge index.
        if (number == 0 || number > positional.size()) {
            return std::nullopt;
        }
        return positional[number - 1];
    }
};

// The first argument that is given, of those an option may be written as.
std::optional<std::string_view> first_given(
    std::initializer_list<std::optional<std::string_view>> candidates) {
    // The order of the candidates is their priority, and an argument written with an empty value
    // still counts as given.
    for (const auto& candidate : candidates) {
        if (candidate) {
            return candidate;
        }
    }
    return std::nullopt;
}

// An argument read as a plain number that never fails: what is no number
// counts as 0.
double plain_number(std::optional<std::string_view> text) {
    // adelay and bass read numbers this way, so a misspelt one there passes silently, while
    // parse_gain_value reports it.
    return platform::parse_whole_f64(text.value_or("")).value_or(0.0);
}

FilterCall parse_filter(std::string_view text) {
    FilterCall call;
    const std::size_t equals = text.find('=');
    call.name = text.substr(0, equals);
    // Without this return, npos + 1 would wrap to 0 and the filter's name would be read again as
    // its first argument.
    if (equals == std::string_view::npos) {
        return call;
    }
    for (const std::string_view part : split_at(text.substr(equals + 1), ':')) {
        // Empty pieces take no position, and neither do named ones: in "atrim=start=1::3" the 3 is
        // position 1.
        if (part.empty()) {
            continue;
        }
        // The cut is at the first "=", so any further ones stay in the value.
        if (const std::size_t at = part.find('='); at != std::string_view::npos) {
            call.named.emplace_back(part.substr(0, at), part.substr(at + 1));
        } else {
            call.positional.push_back(part);
        }
    }
    return call;
}

struct Chain {
    // Trimmed, for the error that names the chain.
    std::string_view text;
    // The labels are kept without their brackets, in written order. The last input ends up on top
    // of the stack.
    std::vector<std::string_view> inputs;
    std::vector<std::string_view> outputs;
    std::vector<FilterCall> filters;
};

// "[0:a][1:a]amix[out]" gives the inputs "0:a" and "1:a", the filter amix and the output "out".
// Inputs are taken first, so a chain of nothing but labels has inputs and no outputs.
Chain parse_chain(std::string_view text) {
    Chain chain;
    chain.text = text;
    std::string_view rest = text;
    for (;;) {
        rest = ron::trim_white_space(rest);
        const std::size_t close = rest.find(']');
        if (!rest.starts_with('[') || close == std::string_view::npos) {
            break;
        }
        // The length is close - 1 because the opening bracket is left out: in "[0:a]" close is 4
        // and the label has 3 characters.
        chain.inputs.push_back(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    }
    for (;;) {
        rest = ron::trim_white_space(rest);
        if (!rest.ends_with(']')) {
            break;
        }
        const std::size_t open = rest.rfind('[');
        if (open == std::string_view::npos) {
            break;
        }
        // Labels are peeled off from the right, so each goes in at the front to restore the
        // written order. The 2 takes off both brackets: "x[out]" has 6 characters and open is 1,
        // which leaves 3.
        chain.outputs.insert(chain.outputs.begin(), rest.substr(open + 1, rest.size() - open - 2));
        rest = rest.substr(0, open);
    }
    // Every comma ends a filter; there is no quoting, so an argument cannot contain one.
    for (const std::string_view piece : split_at(rest, ',')) {
        const std::string_view filter = ron::trim_white_space(piece);
        if (!filter.empty()) {
            chain.filters.push_back(parse_filter(filter));
        }
    }
    return chain;
}

// What a stream weighs against the graph's limit.
std::uint64_t weight(const AudioClip& clip) {
    // The extra 1 gives an empty clip a cost as well, so the limit also bounds the number of
    // streams.
    return clip.samples.size() + 1;
}

// The state of one run: the labelled streams, the last chain's result and the
// current chain's list, which the filters use as a stack.
class GraphRun {
public:
    GraphRun(std::span<const AudioClip> inputs, std::uint64_t max_samples)
        : max_samples_(max_samples) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Each input is copied in under its index: the first is "0:a", the second "1:a".
            table_.insert_or_assign(std::to_string(i) + ":a", inputs[i]);
        }
    }

    Status run_chain(const Chain& chain);
    // Moves the clip out of the run, so it is to be called once, after the last chain.
    Result<AudioClip> result();

    // Whether the filter `name` may add `count` streams of `each` samples
    // (or weights) to what the streams hold.
    Status make_room(std::string_view name, std::uint64_t count, std::uint64_t each = 1) const;

    // For amix and asplit, which work on the whole list; the other filters are handed a single
    // clip.
    std::vector<AudioClip>& list() { return list_; }

private:
    Status apply(const FilterCall& call);

    // std::less<> lets find take a string_view label without building a string first.
    std::map<std::string, AudioClip, std::less<>> table_;
    // The last output, when there is one. A flag beside the clip rather than
    // an optional: g++ 12 takes the optional's vector for uninitialised.
    AudioClip last_output_;
    bool has_last_output_ = false;
    // Bottom first, top last. run_chain empties it before it loads a chain's inputs.
    std::vector<AudioClip> list_;
    std::uint64_t max_samples_ = kMaxGraphSamples;
};

Status GraphRun::make_room(std::string_view name, std::uint64_t count, std::uint64_t each) const {
    // Counts the last output, the labelled streams and the current list. A clip that a filter has
    // moved out of the list is not in this sum.
    std::uint64_t held = has_last_output_ ? weight(last_output_) : 0;
    for (const auto& [label, clip] : table_) {
        held += weight(clip);
    }
    for (const AudioClip& clip : list_) {
        held += weight(clip);
    }
    // The division comes first so that count * each cannot overflow, and once it has passed, the
    // subtraction cannot wrap either. With a limit of 100, a count of 2 and 30 each, 2 is within
    // 100 / 30 = 3, and the streams may then hold up to 40.
    if ((each != 0 && count > max_samples_ / each) || held > max_samples_ - count * each) {
        return graph_error(std::string(name) + " needs more than " + std::to_string(max_samples_) +
                           " samples");
    }
    return {};
}

// The rate an argument sets: the number brought to the nearest integer
// within 32 bits. Nothing resamples to or from 0 Hz, so 0 fails.
Result<std::uint32_t> rate_argument(std::optional<std::string_view> text, std::uint32_t current) {
    // Without an argument the current rate comes back. "22050.4" gives 22050, while "0.4" rounds
    // to 0 and fails below.
    KR_TRY(value, parse_gain_value(text, current));
    const std::uint32_t rate = game::saturating_trunc_u32(platform::round_half_away(*value));
    if (rate == 0) {
        return bad_number(text.value_or("0"));
    }
    return rate;
}

// A position in seconds as a sample index at the rate: rounded, negatives
// and not-a-number 0.
std::uint64_t sample_at(double seconds, std::uint32_t rate) {
    // At 44100 Hz, 0.5 seconds is sample 22050.
    return game::saturating_trunc_u64(platform::round_half_away(seconds * rate));
}

// A filter of one stream: changes the stream in place.
using StreamFilter = Status (*)(const FilterCall&, AudioClip&, GraphRun&);

// Stands in the table for anull and asetpts, so graphs may name them; the clip stays as it is.
Status pass_on(const FilterCall&, AudioClip&, GraphRun&) {
    return {};
}

Status volume(const FilterCall& call, AudioClip& clip, GraphRun&) {
    KR_TRY(factor, parse_gain_value(first_given({call.key("volume"), call.position(1)}), 1.0));
    // The samples are not clamped afterwards, so a factor above 1 can take them past full scale.
    const auto f = static_cast<float>(*factor);
    for (float& sample : clip.samples) {
        sample *= f;
    }
    return {};
}

Status asetrate(const FilterCall& call, AudioClip& clip, GraphRun&) {
    KR_TRY(rate,
           rate_argument(first_given({call.key("sample_rate"), call.position(1), call.key("r")}),
                         clip.sample_rate));
    // Only the rate changes, not the samples, so length and pitch shift: 22050 samples last one
    // second at 22050 Hz and half a second at 44100 Hz. aresample is the filter that converts
    // them.
    clip.sample_rate = *rate;
    return {};
}

Status aresample(const FilterCall& call, AudioClip& clip, GraphRun& run) {
    KR_TRY(target,
           rate_argument(first_given({call.key("osr"), call.position(1)}), clip.sample_rate));
    // At an equal rate the samples stay exactly as they were, and an empty clip just takes the new
    // rate.
    if (*target != clip.sample_rate && !clip.samples.empty()) {
        // Input samples per output sample: going from 44100 to 22050 Hz gives 2.0.
        const double ratio = static_cast<double>(clip.sample_rate) / *target;
        KR_CHECK(run.make_room(call.name, resampled_length(clip.samples.size(), ratio)));
        clip.samples = resample_linear(clip.samples, ratio);
    }
    clip.sample_rate = *target;
    return {};
}

Status atrim(const FilterCall& call, AudioClip& clip, GraphRun&) {
    KR_TRY(start, parse_gain_value(first_given({call.key("start"), call.position(1)}), 0.0));
    std::optional<double> end;
    // An end wins over a duration. "atrim=1:3" and "atrim=start=1:duration=2" both keep the part
    // from second 1 to second 3; with neither, the rest of the clip stays.
    if (const auto end_text = first_given({call.key("end"), call.position(2)})) {
        KR_TRY(value, parse_gain_value(end_text, 0.0));
        end = *value;
    } else if (const auto duration = call.key("duration")) {
        KR_TRY(value, parse_gain_value(duration, 0.0));
        end = *start + *value;
    }
    const std::uint64_t n = clip.samples.size();
    // Held to the clip's length, so a start past the end leaves an empty clip instead of an
    // invalid range.
    const std::uint64_t first = std::min(sample_at(*start, clip.sample_rate), n);
    // An end before the start keeps nothing.
    const std::uint64_t last =
        end ? std::max(first, std::min(sample_at(*end, clip.sample_rate), n)) : n;
    // The tail goes first, because erasing the front would shift the index `last`. With 10
    // samples, first 2 and last 5, this leaves 5 and the next step 3.
    clip.samples.erase(clip.samples.begin() + static_cast<std::ptrdiff_t>(last),
                       clip.samples.end());
    clip.samples.erase(clip.samples.begin(),
                       clip.samples.begin() + static_cast<std::ptrdiff_t>(first));
    return {};
}

// Only the first channel's delay counts ("100|250" is 100 ms): the clips
// are mono.
Status adelay(const FilterCall& call, AudioClip& clip, GraphRun& run) {
    std::string_view text = first_given({call.key("delays"), call.position(1)}).value_or("");
    text = text.substr(0, text.find('|'));
    // No delay given, or nothing before the first "|", leaves the clip unchanged.
    if (text.empty()) {
        return {};
    }
    std::uint64_t count = 0;
    // A closing "S" means a count of samples, with any fraction cut off. Otherwise the number is
    // milliseconds, with or without "ms": at 44100 Hz, "100" and "100ms" both give 4410 samples.
    if (text.ends_with('S')) {
        text.remove_suffix(1);
        count = game::saturating_trunc_u64(plain_number(text));
    } else {
        while (text.ends_with("ms")) {
            text.remove_suffix(2);
        }
        count = game::saturating_trunc_u64(
            platform::round_half_away(clip.sample_rate * plain_number(text) / 1000.0));
    }
    // Has to come before the insert, which would otherwise try to allocate whatever count was
    // asked for.
    KR_CHECK(run.make_room(call.name, count));
    clip.samples.insert(clip.samples.begin(), static_cast<std::size_t>(count), 0.0f);
    return {};
}

Status afade(const FilterCall& call, AudioClip& clip, GraphRun&) {
    // "t" is read as the type only when there is no positional argument; otherwise position 1 is
    // used.
    const std::optional<std::string_view> type =
        first_given({call.key("type"), call.positional.empty() ? call.key("t") : call.position(1)});
    // Any type other than "out", or none at all, fades in.
    const bool fade_out = type == "out";
    KR_TRY(start, parse_gain_value(first_given({call.key("st"), call.key("start_time")}), 0.0));
    KR_TRY(length, parse_gain_value(first_given({call.key("d"), call.key("duration")}), 1.0));
    const double seconds = *length < kShortestFade ? kShortestFade : *length;
    const double rate = clip.sample_rate;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        // With a start of 1 and a length of 2, the ramp is 0 up to second 1, 0.5 at second 2 and 1
        // from second 3 on. A fade-in therefore silences what lies before its start, and a
        // fade-out what lies after its end.
        const double ramp =
            std::clamp((static_cast<double>(i) / rate - *start) / seconds, 0.0, 1.0);
        clip.samples[i] *= static_cast<float>(fade_out ? 1.0 - ramp : ramp);
    }
    return {};
}

// The angle of a corner frequency at the rate, held below Nyquist. fmin
// takes the bound for not-a-number too.
double corner_angle(double frequency, std::uint32_t rate) {
    // 30000 Hz at a rate of 44100 is a share of 0.68 and is held to 0.49. Unheld, the angle would
    // pass pi and its sine, and with it the filters' alpha, would turn negative.
    return 2.0 * std::numbers::pi * std::fmin(frequency / rate, kHighestShareOfRate);
}

// Second order, quality factor 1/√2.
template <bool kHigh>
Status pass_filter(const FilterCall& call, AudioClip& clip, GraphRun&) {
    KR_TRY(frequency,
           parse_gain_value(first_given({call.key("f"), call.key("frequency"), call.position(1)}),
                            kHigh ? 3000.0 : 500.0));
    const double w = corner_angle(*frequency, clip.sample_rate);
    const double c = platform::cos(w);
    // This is sin(w) / (2Q): with Q = 1/√2 the divisor is √2.
    const double alpha = platform::sin(w) / std::numbers::sqrt2;
    BiquadCoefficients k;
    k.a0 = 1.0 + alpha;
    k.a1 = -2.0 * c;
    k.a2 = 1.0 - alpha;
    // The b terms decide the kind, while the a terms are shared. For the high pass they add up to
    // 0, which removes a constant offset. For the low pass both sets add up to 2(1 - c), so an
    // offset keeps its level.
    if constexpr (kHigh) {
        k.b0 = (1.0 + c) / 2.0;
        k.b1 = -(1.0 + c);
    } else {
        k.b0 = (1.0 - c) / 2.0;
        k.b1 = 1.0 - c;
    }
    k.b2 = k.b0;
    run_biquad(clip.samples, k);
    return {};
}

// The audio cookbook's low shelf with shelf slope 0.5.
Status bass(const FilterCall& call, AudioClip& clip, GraphRun&) {
    // A missing or unreadable gain counts as 0 dB. Then a is 1 and each b term equals its a term,
    // so the filter leaves the sound as it was.
    const double gain_db = plain_number(first_given({call.key("g"), call.key("gain")}));
    KR_TRY(frequency, parse_gain_value(first_given({call.key("f"), call.key("frequency")}), 100.0));
    // Divided by 40, not 20, because the shelf's gain at the lowest frequencies is a squared: 20
    // dB gives a = 3.162 and an amplitude of 10.
    const double a = platform::pow(10.0, gain_db / 40.0);
    const double w = corner_angle(*frequency, clip.sample_rate);
    const double c = platform::cos(w);
    const double s = platform::sin(w);
    // The slope enters as the factor 1 / 0.5 - 1 = 1 on (a + 1 / a), which is why it does not show
    // in the formula.
    const double beta = 2.0 * std::sqrt(a) * (s / 2.0) * std::sqrt(a + 1.0 / a + 2.0);
    BiquadCoefficients k;
    k.b0 = a * ((a + 1.0) - (a - 1.0) * c + beta);
    k.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
    k.b2 = a * ((a + 1.0) - (a - 1.0) * c - beta);
    k.a0 = (a + 1.0) + (a - 1.0) * c + beta;
    k.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
    k.a2 = (a + 1.0) + (a - 1.0) * c - beta;
    run_biquad(clip.samples, k);
    return {};
}

// The list becomes N copies of its last stream.
Status asplit(const FilterCall& call, GraphRun& run) {
    KR_TRY(value, parse_gain_value(first_given({call.key("outputs"), call.position(1)}), 2.0));
    // A count below 1 is raised to 1, so the list does not end up empty.
    const std::uint64_t count = std::max<std::uint64_t>(game::saturating_trunc_u64(*value), 1);
    std::vector<AudioClip>& list = run.list();
    // The source leaves the list before room is asked for, so it is counted once, as one of the N
    // copies. Streams below it in the list are dropped.
    AudioClip source = std::move(list.back());
    list.clear();
    KR_CHECK(run.make_room(call.name, count, weight(source)));
    // One copy fewer than asked for, since the source itself is moved in as the last.
    list.assign(static_cast<std::size_t>(count - 1), source);
    list.push_back(std::move(source));
    return {};
}

// The plain sum at the first stream's rate: no weighting, no division by the
// number of streams and no clamping, whatever its options say.
Status amix(const FilterCall& call, GraphRun& run) {
    std::vector<AudioClip>& list = run.list();
    // The order of the inputs matters here, as the first one sets the rate of the mix.
    const std::uint32_t rate = list.empty() ? kEmptyMixRate : list.front().sample_rate;
    std::uint64_t length = 0;
    // This pass only works out lengths, so that room can be asked for before anything is resampled
    // or allocated. The mix is as long as its longest stream, measured at the common rate.
    for (const AudioClip& clip : list) {
        const std::uint64_t n =
            clip.sample_rate == rate || clip.samples.empty()
                ? clip.samples.size()
                : resampled_length(clip.samples.size(),
                                   static_cast<double>(clip.sample_rate) / rate);
        length = std::max(length, n);
    }
    // The sum and, for a moment, one stream resampled to at most its length;
    // a saturated length stays saturated rather than wrapping to 0.
    const std::uint64_t each =
        length == std::numeric_limits<std::uint64_t>::max() ? length : length + 1;
    // The streams being mixed are still in the list, so the check counts them on top of the two
    // new ones.
    KR_CHECK(run.make_room(call.name, 2, each));
    // Starts as silence, so shorter streams simply stop adding. With no streams at all it is an
    // empty clip at kEmptyMixRate.
    AudioClip mix{std::vector<float>(static_cast<std::size_t>(length), 0.0f), rate};
    for (AudioClip& clip : list) {
        if (clip.sample_rate != rate && !clip.samples.empty()) {
            clip.samples =
                resample_linear(clip.samples, static_cast<double>(clip.sample_rate) / rate);
        }
        // There is no bounds check: this relies on resample_linear giving no more samples than
        // resampled_length announced in the first pass.
        for (std::size_t i = 0; i < clip.samples.size(); ++i) {
            mix.samples[i] += clip.samples[i];
        }
        clip.samples = {};
    }
    list.clear();
    list.push_back(std::move(mix));
    return {};
}

struct StreamFilterEntry {
    std::string_view name;
    StreamFilter apply;
};

// Filters of one stream go here and are matched by exact name. amix and asplit need the whole
// list, so apply handles them by name.
constexpr StreamFilterEntry kStreamFilters[] = {
    {"anull", pass_on},
    {"asetpts", pass_on},
    {"volume", volume},
    {"asetrate", asetrate},
    {"aresample", aresample},
    {"atrim", atrim},
    {"adelay", adelay},
    {"afade", afade},
    {"lowpass", pass_filter<false>},
    {"highpass", pass_filter<true>},
    {"bass", bass},
};

Status GraphRun::apply(const FilterCall& call) {
    // Comes before the check for an empty list, because amix can run without streams.
    if (call.name == "amix") {
        return amix(call, *this);
    }
    const bool split = call.name == "asplit";
    const StreamFilterEntry* entry = nullptr;
    for (const StreamFilterEntry& candidate : kStreamFilters) {
        if (candidate.name == call.name) {
            entry = &candidate;
            break;
        }
    }
    // Tested before the empty list, so an unknown filter is reported as unknown even when it also
    // has no input.
    if (!split && entry == nullptr) {
        return graph_error("the built-in mixer has no `" + std::string(call.name) + "`");
    }
    if (list_.empty()) {
        return graph_error(std::string(call.name) + " has no input");
    }
    if (split) {
        return asplit(call, *this);
    }
    // Just the top stream is worked on, and those below it wait untouched. The clip returns to the
    // list only on success; a failure ends the run, so its loss does not matter.
    AudioClip clip = std::move(list_.back());
    list_.pop_back();
    KR_CHECK(entry->apply(call, clip, *this));
    list_.push_back(std::move(clip));
    return {};
}

Status GraphRun::run_chain(const Chain& chain) {
    list_.clear();
    for (const std::string_view label : chain.inputs) {
        const auto found = table_.find(label);
        if (found == table_.end()) {
            return graph_error("no stream [" + std::string(label) + "]");
        }
        // The stream is moved out and its label erased, so a label can be read once. To use a
        // stream twice, a graph splits it with asplit under two labels.
        list_.push_back(std::move(found->second));
        table_.erase(found);
    }
    for (const FilterCall& call : chain.filters) {
        KR_CHECK(apply(call));
    }
    // Without output labels just the top stream is kept, as the last output, and the others are
    // dropped. An empty list clears the last output of the chain before.
    if (chain.outputs.empty()) {
        has_last_output_ = !list_.empty();
        last_output_ = has_last_output_ ? std::move(list_.back()) : AudioClip{};
        list_.clear();
        return {};
    }
    // The numbers must match exactly: "asplit=2[a][b]" passes, "asplit=3[a][b]" fails.
    if (chain.outputs.size() != list_.size()) {
        return graph_error(std::to_string(chain.outputs.size()) + " outputs for " +
                           std::to_string(list_.size()) + " streams in " + std::string(chain.text));
    }
    // Must be a copy, and made before the loop below, which moves the streams into the table.
    last_output_ = list_.back();
    has_last_output_ = true;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        // The first label gets the bottom of the list. A label already in the table has its stream
        // replaced.
        table_.insert_or_assign(std::string(chain.outputs[i]), std::move(list_[i]));
    }
    list_.clear();
    return {};
}

Result<AudioClip> GraphRun::result() {
    // A stream labelled "out" wins even when a later chain left another last output.
    if (const auto out = table_.find("out"); out != table_.end()) {
        return std::move(out->second);
    }
    if (has_last_output_) {
        return std::move(last_output_);
    }
    return graph_error("no output");
}

}  // namespace

Result<double> parse_gain_value(std::optional<std::string_view> text, double fallback) {
    if (!text) {
        return fallback;
    }
    const std::string_view trimmed = ron::trim_white_space(*text);
    // "6dB" becomes the factor 10^(6/20), about 1.995, while "2" is taken as it stands. The suffix
    // must be written exactly so; if no number stands before it, the text falls through to the
    // error.
    if (trimmed.ends_with("dB")) {
        if (const auto decibels = platform::parse_whole_f64(
                ron::trim_white_space(trimmed.substr(0, trimmed.size() - 2)))) {
            return platform::pow(10.0, *decibels / 20.0);
        }
    } else if (const auto value = platform::parse_whole_f64(trimmed)) {
        return *value;
    }
    return bad_number(*text);
}

Result<AudioClip> run_filter_graph(std::span<const AudioClip> inputs, std::string_view graph,
                                   std::uint64_t max_samples) {
    for (const AudioClip& input : inputs) {
        // Checked once up front, because the filters divide by the clip's rate. rate_argument
        // refuses 0 as well, so no filter can bring it in later.
        if (input.sample_rate == 0) {
            return bad_number("0");
        }
    }
    GraphRun run(inputs, max_samples);
    for (const std::string_view piece : split_at(graph, ';')) {
        const std::string_view text = ron::trim_white_space(piece);
        // Blank pieces are skipped, so a ";" at the end does no harm. A graph with no chains at
        // all fails in result(), as an input does not become the output by itself.
        if (!text.empty()) {
            KR_CHECK(run.run_chain(parse_chain(text)));
        }
    }
    return run.result();
}

}  // namespace kr::import
