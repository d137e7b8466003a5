/*
 * Synthesises a short mono sound from a job's notes, or a stretch of silence, and returns it as an
 * MP3 or WAV file in memory. makeSound checks the settings, readNote turns each manifest entry
 * into a Note, and the sample loop adds up the voices through wave. The finished 16-bit samples
 * then go to encodeMp3 or encodeWav, depending on the path. Lengths are checked before samples are
 * produced, which keeps the buffers small.
 */
#include "tools/assetgen/Tone.h"

#include <lame/lame.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Limits a single note as well as the whole sound with its repeats. The error messages spell out
// 60, so they have to change along with it.
constexpr double kMaxSeconds = 60;

// phase counts whole cycles, and only its fraction matters. The result stays within -1 to 1: a
// triangle gives -1 at 0, 0 at 0.25, 1 at 0.5 and 0 at 0.75. Any other kind falls through to a
// sine, so makeSound checks the name first.
double wave(const std::string& kind, double phase)
{
    double p = phase - std::floor(phase);
    if (kind == "square") return p < 0.5 ? 1.0 : -1.0;
    if (kind == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    if (kind == "saw") return 2 * p - 1;
    return std::sin(2 * kPi * p);
}

struct Note {
    std::vector<double> from; // one frequency per voice of a chord; 0 is a rest
    // Frequencies reached at the end of the note. readNote makes it as long as 'from', since the
    // sample loop uses one index for both.
    std::vector<double> to;
    double seconds = 0;
};

// Accepts a single number or a list for a chord and returns at least one frequency.
std::vector<double> frequencies(const json& v, const Item& item, const std::string& what)
{
    std::vector<double> out;
    if (v.is_array()) {
        for (auto& f : v) out.push_back(number(f, item, what));
    } else {
        out.push_back(number(v, item, what));
    }
    if (out.empty()) throw ManifestError(what + " lists no frequency");
    for (double f : out)
        if (f < 0 || f > 10000) throw ManifestError(what + ": frequencies run from 0 (a rest) to 10000 Hz");
    return out;
}

Note readNote(const json& v, const Item& item, const std::string& what)
{
    Note n;
    // The short form holds exactly a frequency and a length, but the frequency may itself be a
    // list: [[440, 550], 0.5] is a chord of half a second.
    if (v.is_array() && v.size() == 2) {
        n.from = frequencies(v[0], item, what + " frequency");
        n.seconds = number(v[1], item, what + " length");
    } else if (v.is_object()) {
        checkKeys(v, {"f", "to", "s"}, what);
        if (!v.contains("f") || !v.contains("s")) throw ManifestError(what + " needs 'f' (Hz) and 's' (seconds)");
        n.from = frequencies(v["f"], item, what + " 'f'");
        n.seconds = number(v["s"], item, what + " 's'");
        if (v.contains("to")) {
            n.to = frequencies(v["to"], item, what + " 'to'");
            if (n.to.size() != n.from.size()) throw ManifestError(what + ": 'to' needs as many frequencies as 'f'");
        }
    } else {
        throw ManifestError(what + " must be [frequency, seconds] or {\"f\", \"to\", \"s\"}");
    }
    // Without a target the note glides to where it started, so steady notes need no case of their
    // own in the sample loop.
    if (n.to.empty()) n.to = n.from;
    if (n.seconds <= 0 || n.seconds > kMaxSeconds) throw ManifestError(what + ": a note lasts more than 0 and at most 60 s");
    return n;
}

// WAV numbers are little-endian. Writing the low byte first gives that on any machine, and put32
// builds on it: 0x12345678 comes out as 78 56 34 12.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// Only s is lowered, so tail must be given in lower case.
bool endsWith(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts everything after this field: the header's 44 bytes less the first 8, plus the
    // samples. 1000 samples make 2000 data bytes and a value of 2036.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kSampleRate);
    // Bytes per second, followed by bytes per sample and bits per sample. All three follow from
    // 16-bit mono and must change together.
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

// Constant bit rate mono MP3; the same samples give the same bytes on every run.
std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& samples, const std::string& where)
{
    lame_global_flags* lame = lame_init();
    if (!lame) throw ManifestError(where + ": the MP3 encoder does not start");
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_out_samplerate(lame, kSampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw ManifestError(where + ": the MP3 encoder refuses its settings");
    }
    // The encoder's own bound: 1.25 times the samples and 7200 bytes.
    std::vector<uint8_t> out(samples.size() * 5 / 4 + 7200 + 7200);
    int n = lame_encode_buffer(lame, samples.data(), samples.data(), static_cast<int>(samples.size()), out.data(),
                               static_cast<int>(out.size()));
    // The encoder holds back its last frames until flushed. After a failed first call the flush is
    // skipped and its error code passed on.
    int tail = n < 0 ? n : lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    if (n < 0 || tail < 0) throw ManifestError(where + ": the MP3 encoder failed (" + std::to_string(std::min(n, tail)) + ")");
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

} // namespace

std::vector<uint8_t> makeSound(const Job& job)
{
    const json& e = job.spec;
    const Item& item = job.item;
    bool silent = e.contains("silence");
    // Equal values mean that both keys are present or neither is.
    if (silent == e.contains("notes")) throw ManifestError(job.where + ": a sound has either 'notes' or 'silence'");
    std::string kind = "sine";
    if (e.contains("wave")) {
        if (!e["wave"].is_string()) throw ManifestError(job.where + ": 'wave' must be a string");
        kind = e["wave"].get<std::string>();
        if (kind != "sine" && kind != "square" && kind != "triangle" && kind != "saw")
            throw ManifestError(job.where + ": 'wave' is sine, square, triangle or saw");
    }
    double volume = e.contains("volume") ? number(e["volume"], item, job.where + " 'volume'") : 0.3;
    if (volume < 0 || volume > 1) throw ManifestError(job.where + ": 'volume' runs from 0 to 1");
    long repeat = 1;
    if (e.contains("repeat")) {
        if (!e["repeat"].is_number_integer() || e["repeat"].get<long>() < 1 || e["repeat"].get<long>() > 100)
            throw ManifestError(job.where + ": 'repeat' is a whole number from 1 to 100");
        repeat = e["repeat"].get<long>();
    }

    std::vector<Note> notes;
    if (silent) {
        Note rest;
        // One voice at 0 Hz, so silence takes the same path as notes.
        rest.from = rest.to = {0};
        rest.seconds = number(e["silence"], item, job.where + " 'silence'");
        if (rest.seconds <= 0 || rest.seconds > kMaxSeconds)
            throw ManifestError(job.where + ": 'silence' lasts more than 0 and at most 60 s");
        notes.push_back(rest);
    } else {
        if (!e["notes"].is_array() || e["notes"].empty()) throw ManifestError(job.where + ": 'notes' must be a list");
        for (size_t i = 0; i < e["notes"].size(); ++i)
            notes.push_back(readNote(e["notes"][i], item, job.where + ": notes[" + std::to_string(i) + "]"));
    }
    double total = 0;
    for (auto& n : notes) total += n.seconds;
    if (total * repeat > kMaxSeconds) throw ManifestError(job.where + ": the sound is longer than 60 s");

    std::vector<int16_t> samples;
    for (long r = 0; r < repeat; ++r) {
        for (const Note& n : notes) {
            size_t count = static_cast<size_t>(std::lround(n.seconds * kSampleRate));
            // Short ramps at both ends keep notes from clicking.
            double ramp = std::min(0.008 * kSampleRate, count / 4.0);
            std::vector<double> phase(n.from.size(), 0.0);
            for (size_t i = 0; i < count; ++i) {
                // Runs from 0 to 1 across the note; a single sample would otherwise divide by
                // zero.
                double t = count > 1 ? double(i) / double(count - 1) : 0;
                double env = std::min({1.0, (i + 1) / ramp, (count - i) / ramp});
                double v = 0;
                for (size_t k = 0; k < n.from.size(); ++k) {
                    double f = n.from[k] + (n.to[k] - n.from[k]) * t;
                    // A voice at 0 Hz adds nothing but still counts in the division below, so the
                    // other voices don't get louder.
                    if (f <= 0) continue;
                    v += wave(kind, phase[k]);
                    // Adding up the phase keeps the wave continuous while the frequency glides;
                    // computing it from time times the current frequency would bend the pitch past
                    // its target.
                    phase[k] += f / kSampleRate;
                }
                // Dividing by the number of voices keeps a chord within the range of a single
                // note. At volume 0.3 the peak is about 9830 of 32767.
                v = v / double(n.from.size()) * env * volume;
                samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
            }
        }
    }

    if (endsWith(job.path, ".mp3")) return encodeMp3(samples, job.where);
    return encodeWav(samples);
}

} // namespace assetgen
