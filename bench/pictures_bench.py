#!/usr/bin/env python3
"""`galerix --generate` with the picture keys, timed as whole processes
(wall clock), each figure beside its baseline from the same run:

  1. thumbnails of 120 photos of 12 megapixels from nothing, box 200,
     against `vipsthumbnail -s 200` and ImageMagick's
     `convert -thumbnail 200x200`, each run as two parallel workers
     (goals: <= 1.15x vipsthumbnail, >= 3.5x faster than convert; peak RSS
     <= 300 MB);
  2. the same page again with nothing changed, against the page of a
     template without thumbnail keys (goal <= 1.3x; median of several runs);
  3. $WIDTH, $HEIGHT and $TAKEN over 10,000 JPEG files, against the same
     page without them (goal <= 3x; median of several runs).

    pictures_bench GALERIX [--keep DIR] [--skip-convert] [--runs N]

The photos are made once with the vips command (see thumbs_bench.py); the
10,000 small JPEG files carry EXIF dates and an orientation.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from thumbs_bench import convert_worker, halves, make_photos, timed  # noqa: E402

FACTS_COUNT = 10000
ENTRY_THUMBS = '<a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$NAME"></a>'
ENTRY_FACTS = '<a href="$FILE">$NAME</a> $WIDTH x $HEIGHT, $TAKEN'
ENTRY_PLAIN = '<a href="$FILE">$NAME</a> $SIZE bytes, $TIME'


def reg_text(value):
    return '"' + value.replace('\\', '\\\\').replace('"', '\\"') + '"'


def write_store(config, schemes):
    """A store holding one named scheme per (name, entry, types[, settings]), through --import;
    settings: more values of the scheme's Tags key."""
    lines = ['Windows Registry Editor Version 5.00', '']
    for name, entry, types, *settings in schemes:
        key = 'HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\' + name
        lines += ['[%s\\Tags]' % key, '"StartBody"="<html><body>"', '"EndBody"="</body></html>"',
                  '"Group"="0"', '"MiddleThumbnail"=""', '"PictureTypes"=%s' % reg_text(types)]
        for value, text in (settings[0] if settings else {}).items():
            lines.append('"%s"=%s' % (value, reg_text(text)))
        lines += ['', '[%s\\DefText]' % key, '"DefTextPairs"=%s' % reg_text(entry),
                  '"DefTextNones"=%s' % reg_text(entry), '']
    reg = os.path.join(config, 'schemes.reg')
    with open(reg, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write('\n'.join(lines))
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    subprocess.run([GALERIX, '--import', reg], check=True, env=env)
    return env


def generate(env, scheme, folder):
    return [GALERIX, '--generate', '--scheme', scheme, '--base', folder, '--examine', folder,
            '--output', '/dev/null']


def timed_env(command, env):
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('failed: ' + ' '.join(command))
    return time.monotonic() - start, usage.ru_maxrss / 1024


def medians(pairs, runs):
    """Runs each command of `pairs` in turn, `runs` times; the median of each."""
    times = [[] for _ in pairs]
    for _ in range(runs):
        for i, (command, env) in enumerate(pairs):
            times[i].append(timed_env(command, env)[0])
    return [statistics.median(t) for t in times]


def exif_segment():
    """An APP1 segment with Orientation 6 and DateTimeOriginal, as cameras write it."""
    date = b'2021:07:04 18:30:05\0'
    tiff = b'II' + struct.pack('<HI', 42, 8)
    exif_ifd = 8 + 2 + 2 * 12 + 4
    tiff += struct.pack('<H', 2)
    tiff += struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0)         # Orientation: turn right
    tiff += struct.pack('<HHII', 0x8769, 4, 1, exif_ifd)      # the Exif IFD
    tiff += struct.pack('<I', 0)
    tiff += struct.pack('<H', 1)
    tiff += struct.pack('<HHII', 0x9003, 2, len(date), exif_ifd + 2 + 12 + 4)  # DateTimeOriginal
    tiff += struct.pack('<I', 0) + date
    body = b'Exif\0\0' + tiff
    return b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body


def make_small_jpegs(folder, name='small', segments=b''):
    """FACTS_COUNT small JPEG files with EXIF, and `segments` after it."""
    small = os.path.join(folder, name)
    if os.path.isdir(small) and len(os.listdir(small)) >= FACTS_COUNT:
        return small
    os.makedirs(small, exist_ok=True)
    seed = os.path.join(folder, 'seed.jpg')
    subprocess.run(['vips', 'gaussnoise', seed + '[Q=85,strip]', '320', '240'], check=True)
    with open(seed, 'rb') as f:
        data = f.read()
    data = data[:2] + exif_segment() + segments + data[2:]  # right after the start of image
    for i in range(FACTS_COUNT):
        with open(os.path.join(small, 'DSC_%05d.jpg' % i), 'wb') as f:
            f.write(data)
    return small


def main():
    global GALERIX
    GALERIX = os.path.abspath(sys.argv[1])
    args = sys.argv[2:]
    keep = args[args.index('--keep') + 1] if '--keep' in args else None
    runs = int(args[args.index('--runs') + 1]) if '--runs' in args else 5
    folder = keep or tempfile.mkdtemp(prefix='pictures_bench.')
    try:
        config = os.path.join(folder, 'config')
        shutil.rmtree(config, ignore_errors=True)
        os.makedirs(config)
        env = write_store(config, [('thumbs', ENTRY_THUMBS, 'jpg'), ('facts', ENTRY_FACTS, 'jpg'),
                                   ('plain', ENTRY_PLAIN, 'jpg')])
        photos = make_photos(folder)
        files = sorted(os.path.join(photos, n) for n in os.listdir(photos) if n.endswith('.JPG'))
        shutil.rmtree(os.path.join(photos, 'miniaturas'), ignore_errors=True)

        cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
        print('%s, %d cores' % (cpu, os.cpu_count()))

        a, peak = timed_env(generate(env, 'thumbs', photos), env)
        out_b = os.path.join(folder, 'vipsthumbnail')
        shutil.rmtree(out_b, ignore_errors=True)
        os.makedirs(out_b)
        b, _ = timed([['vipsthumbnail', '-s', '200', '-o', out_b + '/tn_%s.jpg'] + half for half in halves(files)])
        print('1. %d photos 4000x3000 from nothing, box 200' % len(files))
        print('   galerix --generate ($THUMB)        %7.2f s   peak RSS %.0f MB (goal <= 300)' % (a, peak))
        print('   vipsthumbnail, 2 processes         %7.2f s   ratio %.2f (goal <= 1.15)' % (b, a / b))
        if '--skip-convert' not in args:
            out_c = os.path.join(folder, 'convert')
            shutil.rmtree(out_c, ignore_errors=True)
            os.makedirs(out_c)
            c, _ = timed([convert_worker(half, out_c) for half in halves(files)])
            print('   convert -thumbnail, 2 workers      %7.2f s   %.2fx slower than galerix (goal >= 3.5)'
                  % (c, c / a))

        again, plain = medians([(generate(env, 'thumbs', photos), env), (generate(env, 'plain', photos), env)],
                               runs)
        print('2. the same page again, nothing changed (median of %d)' % runs)
        print('   galerix --generate ($THUMB)        %7.3f s' % again)
        print('   the page without thumbnail keys    %7.3f s   ratio %.2f (goal <= 1.3)' % (plain, again / plain))

        small = make_small_jpegs(folder)
        facts, plain = medians([(generate(env, 'facts', small), env), (generate(env, 'plain', small), env)], runs)
        print('3. %d JPEG files (median of %d)' % (FACTS_COUNT, runs))
        print('   $WIDTH $HEIGHT $TAKEN              %7.3f s' % facts)
        print('   the page without them              %7.3f s   ratio %.2f (goal <= 3)' % (plain, facts / plain))
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
