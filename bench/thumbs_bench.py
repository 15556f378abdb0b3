#!/usr/bin/env python3
"""Thumbnails of 120 photos of 12 megapixels (4000x3000 JPEG) from nothing:

  (a) thumbs_run: Galerix's RunPictureWork, facts and thumbnails, box 200
  (b) vipsthumbnail -s 200, the list split in two parallel processes
  (c) ImageMagick convert -thumbnail 200x200, two parallel workers, one
      process a picture (convert reads every input before it writes any)
  (d) (a) again with nothing changed

Each is timed as whole processes (wall clock); the peak RSS of (a) is the
largest resident size its process reached. Goals: a/b <= 1.15, c/a >= 3.5,
peak RSS of (a) <= 300 MB; (a) leaves no journal beside its record, and (d)
writes nothing in the thumbnail folder.

    thumbs_bench THUMBS_RUN [--keep DIR] [--skip-convert]

The photos are made once into DIR (a temporary folder by default) with the
vips command: blurred colour noise enlarged, with fine grain over it, each
photo a different crop of it.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

COUNT = 120
WIDTH, HEIGHT = 4000, 3000


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def make_photos(folder):
    photos = os.path.join(folder, 'photos')
    if os.path.isdir(photos) and len(os.listdir(photos)) == COUNT:
        return photos
    os.makedirs(photos, exist_ok=True)
    work = os.path.join(folder, 'work')
    os.makedirs(work, exist_ok=True)
    v = lambda name: os.path.join(work, name + '.v')
    for band in 'rgb':
        run('vips', 'gaussnoise', v('n' + band), '1700', '1300', '--sigma', '70', '--mean', '128')
    run('vips', 'bandjoin', ' '.join(v('n' + b) for b in 'rgb'), v('noise'))
    run('vips', 'gaussblur', v('noise'), v('blur'), '6')
    run('vips', 'resize', v('blur'), v('big'), '3')  # 5100 x 3900, smooth
    run('vips', 'gaussnoise', v('grain1'), '5100', '3900', '--sigma', '10', '--mean', '0')
    run('vips', 'bandjoin', ' '.join([v('grain1')] * 3), v('grain'))
    run('vips', 'add', v('big'), v('grain'), v('sum'))
    run('vips', 'cast', v('sum'), v('base'), 'uchar')
    jobs = []
    for i in range(COUNT):
        out = os.path.join(photos, 'IMG_%04d.JPG' % (i + 1)) + '[Q=90]'
        left, top = (i * 9) % (5100 - WIDTH), (i * 7) % (3900 - HEIGHT)
        jobs.append(subprocess.Popen(['vips', 'crop', v('base'), out, str(left), str(top), str(WIDTH),
                                      str(HEIGHT)]))
        if len(jobs) == 2:
            for job in jobs:
                job.wait()
            jobs = []
    for job in jobs:
        job.wait()
    shutil.rmtree(work)
    return photos


def timed(commands):
    """Runs the commands at once; wall seconds and the largest peak RSS (MB) among them."""
    start = time.monotonic()
    children = [subprocess.Popen(c, stdout=subprocess.DEVNULL) for c in commands]
    peak = 0
    for child in children:
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit('failed: %s' % ' '.join(commands[children.index(child)][:3]))
        peak = max(peak, usage.ru_maxrss / 1024)
    return time.monotonic() - start, peak


def folder_state(folder):
    """Every entry's name, inode and last write, and the folder's own (a file made and removed again
    shows there): what a run that writes nothing leaves as it was."""
    state = {e.name: (e.inode(), e.stat(follow_symlinks=False).st_mtime_ns) for e in os.scandir(folder)}
    state['.'] = os.stat(folder).st_mtime_ns
    return state


def halves(items):
    return items[:len(items) // 2], items[len(items) // 2:]


def convert_worker(files, out):
    script = 'for f in "$@"; do convert "$f" -thumbnail 200x200 "%s/$(basename "$f").jpg" || exit 1; done' % out
    return ['sh', '-c', script, 'convert-worker'] + files


def main():
    thumbs_run = sys.argv[1]
    args = sys.argv[2:]
    keep = args[args.index('--keep') + 1] if '--keep' in args else None
    folder = keep or tempfile.mkdtemp(prefix='thumbs_bench.')
    try:
        photos = make_photos(folder)
        files = sorted(os.path.join(photos, name) for name in os.listdir(photos) if name.endswith('.JPG'))
        minis = os.path.join(photos, 'miniaturas')
        shutil.rmtree(minis, ignore_errors=True)

        a, peak = timed([[thumbs_run, photos, photos, '200']])
        after_a = folder_state(minis)
        d, _ = timed([[thumbs_run, photos, photos, '200']])
        d_wrote = folder_state(minis) != after_a

        out_b = os.path.join(folder, 'vipsthumbnail')
        shutil.rmtree(out_b, ignore_errors=True)
        os.makedirs(out_b)
        b, _ = timed([['vipsthumbnail', '-s', '200', '-o', out_b + '/tn_%s.jpg'] + half for half in halves(files)])

        c = None
        if '--skip-convert' not in args:
            out_c = os.path.join(folder, 'convert')
            shutil.rmtree(out_c, ignore_errors=True)
            os.makedirs(out_c)
            c, _ = timed([convert_worker(half, out_c) for half in halves(files)])

        print('%d photos of %dx%d, box 200, %d cores' % (COUNT, WIDTH, HEIGHT, os.cpu_count()))
        print('(a) Galerix thumbnails from nothing   %7.2f s   peak RSS %.0f MB (goal <= 300)' % (a, peak))
        print('(b) vipsthumbnail, 2 processes        %7.2f s' % b)
        if c is not None:
            print('(c) convert -thumbnail, 2 workers     %7.2f s' % c)
        print('(d) Galerix again, nothing changed    %7.3f s   %s' % (d, 'WROTE in the folder' if d_wrote
                                                                   else 'wrote nothing'))
        if '.galerix-thumbs.journal' in after_a:
            print('(a) left its journal behind')
        print('a/b = %.2f (goal <= 1.15)' % (a / b))
        if c is not None:
            print('c/a = %.2f (goal >= 3.5)' % (c / a))
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
