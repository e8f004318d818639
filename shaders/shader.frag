// Tarnix display: fragment stage.
//
// render_phase 0, background: "background" holds per texel the scalar placed on the colour bar's
// range (luminance) and whether there is data (alpha, 1 or 0); filtering interpolates both
// between the texel centres, which lie on the grid's vertices. Where less than half of the
// surrounding weight has data the pixel shows "no_data_colour"; elsewhere the value of the texels
// with data, clamped to the range, picks a position on the 0..100 scale of the transfer
// functions. "rgb_texture" gives the colour there and "rgb2_texture" the opacity; the colour is
// shown at that opacity over black, so the alpha bar sets how strongly each value range shows.
// (While the alpha bar holds no point, the program binds a fully opaque texture to
// "rgb2_texture" and the colour map shows at full strength.)
//
// render_phase 1, arrows: each point sprite shows the glyph of "tex" (drawn pointing along +s)
// turned to the direction ("x", "y"); the glyph's transparent background stays transparent.
#version 120

uniform sampler2D background;
uniform sampler2D tex;
uniform sampler1D rgb_texture;
uniform sampler1D rgb2_texture;
uniform int render_phase;
uniform vec3 no_data_colour;
uniform float x;
uniform float y;

// The transfer textures hold 99 texels; texel k stands for position k. A value v lies at
// position 100 v; the texel centres are hit exactly, and positions past 98 keep texel 98.
float transferCoordinate(float value) {
  float position = clamp(value, 0.0, 1.0) * 100.0;
  return (min(position, 98.0) + 0.5) / 99.0;
}

void main() {
  if (render_phase == 0) {
    vec4 texel = texture2D(background, gl_TexCoord[0].st);
    if (texel.a < 0.5) {
      gl_FragColor = vec4(no_data_colour, 1.0);
      return;
    }
    float s = transferCoordinate(texel.r / texel.a);
    vec3 colour = texture1D(rgb_texture, s).rgb;
    float opacity = texture1D(rgb2_texture, s).a;
    gl_FragColor = vec4(colour * opacity, 1.0);
  } else {
    vec2 direction = vec2(x, y);
    float len = length(direction);
    // A zero (or undefined) direction shows the glyph unturned.
    direction = (len > 1e-6) ? direction / len : vec2(1.0, 0.0);
    // Sprite coordinates run right and down; turn them into right and up around the centre.
    vec2 p = vec2(gl_PointCoord.x - 0.5, 0.5 - gl_PointCoord.y);
    // Rotate back by the arrow's angle to find the glyph texel under this fragment.
    vec2 g = vec2(direction.x * p.x + direction.y * p.y, -direction.y * p.x + direction.x * p.y) + 0.5;
    if (any(lessThan(g, vec2(0.0))) || any(greaterThan(g, vec2(1.0)))) discard;
    vec4 glyph = texture2D(tex, g);
    if (glyph.a <= 0.0) discard;
    gl_FragColor = glyph;
  }
}
