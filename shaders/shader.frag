// Tarnix display: fragment stage.
//
// render_phase 0, background: "background" holds per texel the scalar placed on the colour bar's
// range (luminance) and whether there is data (alpha, 1 or 0); filtering interpolates both
// between the texel centres, which lie on the grid's vertices. Where less than half of the
// surrounding weight has data the pixel shows "no_data_colour"; elsewhere the value of the texels
// with data, clamped to the range, picks a position on the 0..100 scale of the transfer
// functions. "transfer_texture" holds there the colour already multiplied by the opacity (the
// colour shown at that opacity over black, so the alpha bar sets how strongly each value range
// shows): one fetch gives the pixel. (While the alpha bar holds no point the table holds the
// colour map at full strength.)
//
// render_phase 1, arrows: each point sprite shows the glyph of "tex" (drawn pointing along +s)
// turned to the arrow's direction, which the vertex stage passes on from the arrow's attribute;
// the glyph's transparent background stays transparent.
//
// Built with ONE_PHASE defined (0 or 1), the program holds that phase's code alone, for the
// display's frames; without, every phase, chosen per draw by "render_phase".
//
// render_phases 2 and 3 draw the same pictures the way the display drew them before its tables
// and arrows were batched, and are kept as the reference the GL tests compare against: 2 reads
// the colour from "rgb_texture" and the opacity from "rgb2_texture" (99 texels each), 3 takes the
// arrow's direction from the uniforms "x" and "y", set between arrows.
#version 120

uniform sampler2D background;
uniform sampler2D tex;
uniform sampler1D transfer_texture;
uniform sampler1D rgb_texture;
uniform sampler1D rgb2_texture;
uniform int render_phase;
uniform vec3 no_data_colour;
uniform float x;
uniform float y;

varying vec2 arrow_direction; // unit direction of the arrow, phase 1

#ifdef ONE_PHASE
#define PHASE ONE_PHASE
#else
#define PHASE render_phase
#endif

// The transfer functions' positions 0..98 (positions past 98 keep 98's values) on
// "transfer_texture": 16 texels per position step, the first and the last texel centre on 0 and
// 98 (colormap/premultiplied_table.h, kTransferSubsteps).
float tableCoordinate(float value) {
  float position = clamp(value, 0.0, 1.0) * 100.0;
  return (min(position, 98.0) * 16.0 + 0.5) / 1569.0;
}

// The reference tables hold 99 texels; texel k stands for position k. A value v lies at
// position 100 v; the texel centres are hit exactly, and positions past 98 keep texel 98.
float transferCoordinate(float value) {
  float position = clamp(value, 0.0, 1.0) * 100.0;
  return (min(position, 98.0) + 0.5) / 99.0;
}

// The glyph texel under this fragment of a sprite turned to `direction` (unit length).
void drawGlyph(vec2 direction) {
  // Sprite coordinates run right and down; turn them into right and up around the centre.
  vec2 p = vec2(gl_PointCoord.x - 0.5, 0.5 - gl_PointCoord.y);
  // Rotate back by the arrow's angle to find the glyph texel under this fragment.
  vec2 g = vec2(direction.x * p.x + direction.y * p.y, -direction.y * p.x + direction.x * p.y) + 0.5;
  if (any(lessThan(g, vec2(0.0))) || any(greaterThan(g, vec2(1.0)))) discard;
  vec4 glyph = texture2D(tex, g);
  if (glyph.a <= 0.0) discard;
  gl_FragColor = glyph;
}

void main() {
  if (PHASE == 0 || PHASE == 2) {
    vec4 texel = texture2D(background, gl_TexCoord[0].st);
    if (texel.a < 0.5) {
      gl_FragColor = vec4(no_data_colour, 1.0);
      return;
    }
    float value = texel.r / texel.a;
    if (PHASE == 0) {
      gl_FragColor = vec4(texture1D(transfer_texture, tableCoordinate(value)).rgb, 1.0);
    } else {
      float s = transferCoordinate(value);
      gl_FragColor = vec4(texture1D(rgb_texture, s).rgb * texture1D(rgb2_texture, s).a, 1.0);
    }
  } else if (PHASE == 1) {
    drawGlyph(arrow_direction);
  } else {
    vec2 direction = vec2(x, y);
    float len = length(direction);
    // A zero (or undefined) direction shows the glyph unturned.
    drawGlyph((len > 1e-6) ? direction / len : vec2(1.0, 0.0));
  }
}
