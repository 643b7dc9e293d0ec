// The same distance questions as bench_search's near and at cases, asked of
// the zipcodes npm library (the one pinned in dataset/): radius(ZIP, miles)
// and lookupByCoords(lat, lon). Prints the library's load time and the mean
// time per question; the whole process is timed by compare.sh.
//   node zipcodes_radius.js ZIP MILES LAT,LON...
'use strict';
const path = require('path');

const t0 = process.hrtime.bigint();
const zipcodes = require(path.join(__dirname, '..', '..', 'dataset', 'node_modules', 'zipcodes'));
const loaded = Number(process.hrtime.bigint() - t0) / 1e6;

function perQuestion(ask) {
  // Enough rounds for a stable mean, at least 100 ms.
  let rounds = 0;
  let answer;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (rounds < 5 || elapsed < 100000000n) {
    answer = ask();
    rounds++;
    elapsed = process.hrtime.bigint() - start;
  }
  return { us: Number(elapsed) / 1e3 / rounds, answer };
}

const [zip, miles, ...places] = process.argv.slice(2);
console.log(`zipcodes: library loaded in ${loaded.toFixed(1)} ms`);
const near = perQuestion(() => zipcodes.radius(zip, Number(miles)));
console.log(`zipcodes: radius(${zip}, ${miles}) ${near.us.toFixed(1)} us per question, ${near.answer.length} answers`);
for (const place of places) {
  const [lat, lon] = place.split(',').map(Number);
  const at = perQuestion(() => zipcodes.lookupByCoords(lat, lon));
  console.log(`zipcodes: lookupByCoords(${lat}, ${lon}) ${at.us.toFixed(1)} us per question, ` +
              `answer ${at.answer ? at.answer.zip : 'none'}`);
}
