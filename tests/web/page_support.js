// What the page's tests share: the trace a page collected, and a script's touches played as
// real touch events, each when the game has stepped to the frame the script gives it.
'use strict';

function traceOf(page) {
  return page.eval('window.carwash.trace || []');
}

// The payloads of the trace lines of one kind.
function events(trace, kind) {
  return trace.map((l) => l.split(' ')).filter((w) => w[1] === kind).map((w) => w.slice(2).join(' '));
}

// Design units (1024 × 768, bottom-left origin) to the page's CSS pixels.
function toPage(viewport) {
  return ([x, y]) => [x * viewport.width / 1024, (768 - y) * viewport.height / 768];
}

// Plays a script's touches as real touch events, each when the game has stepped to the
// frame the script gives it (never earlier), counting from `startFrame`.
async function playWithTouches(page, text, viewport, startFrame = 0) {
  const at = toPage(viewport);
  let frame = startFrame;
  const touch = async (type, point, frames = 1) => {
    await page.waitForFrame(frame);
    await page.touch(type, type === 'touchEnd' ? [] : [at(point)]);
    frame += frames;
  };
  for (const raw of text.split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [command, ...args] = line.split(/\s+/);
    const numbers = args.map(Number);
    const points = [];
    for (let i = command === 'drag' ? 1 : 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    if (command === 'wait') frame += Math.round(60 * numbers[0]);
    else if (command === 'frames') frame += numbers[0];
    else if (command === 'down') await touch('touchStart', points[0]);
    else if (command === 'move') await touch('touchMove', points[0]);
    else if (command === 'up') await touch('touchEnd', points[0]);
    else if (command === 'tap') {
      await touch('touchStart', points[0]);
      await touch('touchEnd', points[0]);
    } else if (command === 'shot' || command === 'dump') continue;
    else throw new Error(`the touch player does not know "${command}"`);
  }
  await page.waitForFrame(frame);
  return frame;
}

module.exports = { traceOf, events, toPage, playWithTouches };
